#include "platform/PointerPlacement.h"

#include <QCursor>

namespace kestrova {

std::optional<QPoint> CursorPointerPlacement::pointer()
{
    return QCursor::pos();
}

} // namespace kestrova
