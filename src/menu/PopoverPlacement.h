#pragma once

#include <QRect>
#include <QSize>

namespace kestrova {

// Where a list opens beside the menu's rows. The rectangles share one coordinate system: rows is
// the rows' rectangle, row the row the list belongs to, room the part of the screen under the
// menu that the list must stay on (an invalid room sets no limit).
//
// The list goes on the right of the rows, or on the left when only the left has room for it (the
// side with more room when neither has), centred on its row and shifted up or down as far as the
// room needs; a list taller than the room is cut to it.
QRect popoverGeometry(const QRect &rows, const QRect &row, QSize list, const QRect &room);

} // namespace kestrova
