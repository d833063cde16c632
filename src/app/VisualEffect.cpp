#include "app/VisualEffect.h"

#include "platform/Compositor.h"

#include <QPainter>

namespace kestrova {

namespace {

// The region less a band of one pixel along its outline.
QRegion inside(const QRegion &region)
{
    return region & region.translated(1, 0) & region.translated(-1, 0) & region.translated(0, 1)
           & region.translated(0, -1);
}

} // namespace

VisualEffect::VisualEffect(const Compositor &compositor, QWidget *parent)
    : QWidget(parent)
    , m_compositor(compositor)
{
    setAttribute(Qt::WA_StyledBackground, false);
    connect(&compositor, &Compositor::runningChanged, this, qOverload<>(&QWidget::update));
}

void VisualEffect::setFramed(bool framed)
{
    m_framed = framed;
    update();
}

void VisualEffect::paintEvent(QPaintEvent *)
{
    const int alpha = m_compositor.isRunning() ? translucentAlpha : 255;
    QColor material = palette().color(QPalette::Window);
    material.setAlpha(alpha);
    QColor frame = palette().color(QPalette::Mid);
    frame.setAlpha(alpha);

    const QRegion covered = mask().isEmpty() ? QRegion(rect()) : mask();
    const QRegion filled = m_framed ? inside(covered) : covered;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &part : covered - filled)
        painter.fillRect(part, frame);
    for (const QRect &part : filled)
        painter.fillRect(part, material);
}

} // namespace kestrova
