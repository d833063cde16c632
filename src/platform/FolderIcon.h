#pragma once

#include <QIcon>

namespace kestrova {

// The icon a row of the library draws for a folder: the desktop icon theme's "folder", or our
// own (data/icons/folder.svg, as bitmaps) where the theme has none; no emoji font is needed.
QIcon folderIcon();

} // namespace kestrova
