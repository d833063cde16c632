#include "app/PanelPlacement.h"

#include <algorithm>

namespace kestrova {

QPoint panelTopLeft(QPoint pointer, const QRect &available, QSize panel)
{
    const int right = available.x() + available.width();
    const int bottom = available.y() + available.height();
    return {std::max(available.x(), std::min(pointer.x() + 5, right - panel.width())),
            std::max(available.y(), std::min(pointer.y(), bottom - panel.height()))};
}

} // namespace kestrova
