#include "menu/PopoverPlacement.h"

#include <algorithm>

namespace kestrova {

QRect popoverGeometry(const QRect &rows, const QRect &row, QSize list, const QRect &room)
{
    const int rowsRight = rows.x() + rows.width();
    const int centredTop = row.y() + (row.height() - list.height()) / 2;
    if (!room.isValid())
        return {QPoint(rowsRight, centredTop), list};

    const int roomRight = room.x() + room.width();
    const int spaceRight = roomRight - rowsRight;
    const int spaceLeft = rows.x() - room.x();
    const bool right = spaceRight >= list.width() || spaceRight >= spaceLeft;
    const int x = right ? rowsRight : rows.x() - list.width();
    const int height = std::min(list.height(), room.height());
    const int top = std::clamp(row.y() + (row.height() - height) / 2, room.y(), room.y() + room.height() - height);
    return {x, top, list.width(), height};
}

} // namespace kestrova
