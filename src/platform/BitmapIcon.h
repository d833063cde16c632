#pragma once

#include <QIcon>

namespace kestrova {

// An icon of our own from bitmaps rendered ahead from its SVG, `<stem>-<size>.png` at the usual
// sizes. Drawing the SVG would load its engine at the first use; the bitmaps are read as PNG by
// name, since a reader left to guess the format loads every image plug-in to ask each one.
QIcon bitmapIcon(const QString &stem);

} // namespace kestrova
