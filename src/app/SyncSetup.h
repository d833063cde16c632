#pragma once

#include "app/InstanceService.h"
#include "model/sync/SyncService.h"
#include "platform/Preferences.h"

namespace kestrova {

// The target the preferences describe, with its password from the Secret Service. A password
// that can't be read leaves the target without it; `problem` then says why.
sync::SyncTarget storedSyncTarget(Preferences &preferences, QString &problem);

// The network module's WebDAV connector, loading the module at the first call.
sync::SyncResult<const sync::WebDavConnector *> webDavConnector();

// `kestrova sync status|folder PATH|webdav URL [--user USER]|off`: shows or writes the
// preferences (the password, read from `input`, goes to the Secret Service). `running` is the
// running instance's service, null when no Kestrova runs.
CommandOutcome runSyncCommand(const Command &command, const QByteArray &input, Preferences &preferences,
                              sync::SyncService *running);

} // namespace kestrova
