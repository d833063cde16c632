#pragma once

#include <QString>

namespace kestrova {

// The directory of the two store files, created with owner-only permissions (0700) if missing:
// KESTROVA_DATA_DIR when set; otherwise the application-group directory
// $XDG_DATA_HOME/group.KestrovaA.data (XDG_DATA_HOME defaulting to ~/.local/share); when that
// cannot be created, QStandardPaths::AppDataLocation. Empty when none can be created.
QString storeDirectory();

// Creates `path` with mode 0700 if it does not exist (missing parents with the default mode);
// true when it is a directory afterwards.
bool ensureOwnerOnlyDirectory(const QString &path);

} // namespace kestrova
