#pragma once

#include "app/InstanceService.h"
#include "model/ObjectContext.h"

namespace kestrova {

// Runs a data command (snippets, history, snippet add, export, import) on a context, given the
// bytes it reads (standard input, the import file). A command that fails changes nothing.
// The context should be a private one: a failed save leaves its changes in it.
CommandOutcome runDataCommand(const Command &command, const QByteArray &input, ObjectContext &context);

// The same on the stores themselves, for when no Kestrova is running.
CommandOutcome runDataCommandOnStore(const Command &command, const QByteArray &input);

// Where "snippet add" puts a new snippet, by the Add Snippet window's rules: without a folder it
// becomes the first record of the library; with one, the first snippet of the first folder of
// that title, or of a new folder of that title appended to the library when there is none.
// Not saved.
SnippetPtr addSnippet(ObjectContext &context, const QList<SnippetPtr> &library, const QString &title,
                      const QString &content, const std::optional<QString> &folder);

} // namespace kestrova
