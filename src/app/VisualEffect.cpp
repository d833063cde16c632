#include "app/VisualEffect.h"

#include "platform/Compositor.h"

#include <QPainter>

namespace kestrova {

namespace {
constexpr int translucentAlpha = 232;
}

VisualEffect::VisualEffect(const Compositor &compositor, QWidget *parent)
    : QWidget(parent)
    , m_translucent(compositor.isRunning())
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void VisualEffect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor colour = palette().color(QPalette::Window);
    if (m_translucent)
        colour.setAlpha(translucentAlpha);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), colour);
}

} // namespace kestrova
