#pragma once

#include "model/ObjectContext.h"

#include <QList>
#include <QUuid>

namespace kestrova {

// Puts deleted snippets and folders back where they were: each at its old place in the
// library (or at the end when the library has shrunk below it), the others moving down to make
// room, with every value it had. All or nothing: an id that is not in the trash (never
// deleted, restored already, or deleted more than 30 days ago) fails the whole restore.
// Saves the context.
SaveError restoreFromTrash(ObjectContext &context, const QList<QUuid> &ids);

// Deletes the snippets and folders with these ids (they go to the trash). All or nothing: an
// id that is not in the library fails the whole deletion. Saves the context.
SaveError deleteSnippets(ObjectContext &context, const QList<QUuid> &ids);

} // namespace kestrova
