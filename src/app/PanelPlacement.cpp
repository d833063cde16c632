#include "app/PanelPlacement.h"

#include <algorithm>

namespace kestrova {

QPoint panelTopLeft(QPoint pointer, const QRect &available, QSize panel)
{
    const int right = available.x() + available.width();
    const int bottom = available.y() + available.height();
    return {std::min(pointer.x() + 5, right - panel.width()), std::min(pointer.y(), bottom - panel.height())};
}

} // namespace kestrova
