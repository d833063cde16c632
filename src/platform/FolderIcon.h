#pragma once

#include <QIcon>

namespace kestrova {

// The icon a row of the library draws for a folder: the desktop icon theme's "folder", or our
// own where the theme has none (no emoji font is needed). The fallback's SVG engine is loaded
// only when it is used.
QIcon folderIcon();

} // namespace kestrova
