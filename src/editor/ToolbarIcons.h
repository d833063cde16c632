#pragma once

#include <QIcon>

namespace kestrova {

// The editor toolbar's icons: the desktop theme's, or simple ones drawn here in the palette's
// text colour when the theme has none (a desktop without an icon theme Qt can read).
QIcon addSnippetIcon();
QIcon addFolderIcon();
QIcon deleteIcon();

} // namespace kestrova
