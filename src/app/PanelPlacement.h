#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrova {

// Where the paste menu's top-left corner goes for a pointer at pointer (screen coordinates, y
// down) on a screen whose usable area is available: 5 pixels right of the pointer and level with
// it, pulled left so the right edge stays on the screen and up so the bottom edge does, and never
// past the area's left or top edge.
QPoint panelTopLeft(QPoint pointer, const QRect &available, QSize panel);

} // namespace kestrova
