#include "app/MenuContent.h"

#include "menu/MenuView.h"

#include <QEvent>

namespace kestrova {

MenuContent::MenuContent(MenuView *menu, const Compositor &compositor, std::function<void()> resized)
    : VisualEffect(compositor)
    , m_menu(menu)
    , m_resized(std::move(resized))
{
    setFramed(true);
    menu->setParent(this);
    menu->move(frameWidth, frameWidth);
    setFocusProxy(menu);
    follow();
}

QRect MenuContent::listRoom(const QRect &available, QPoint topLeft)
{
    const QPoint rows = topLeft + QPoint(frameWidth, frameWidth);
    return available.translated(-rows).adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth);
}

QSize MenuContent::sizeHint() const
{
    return m_menu->sizeHint().expandedTo(m_menu->minimumSizeHint()) + QSize(2 * frameWidth, 2 * frameWidth);
}

QPoint MenuContent::anchorOffset() const
{
    return m_menu->anchorOffset();
}

bool MenuContent::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        follow();
    return VisualEffect::event(event);
}

void MenuContent::follow()
{
    m_menu->resize(m_menu->sizeHint().expandedTo(m_menu->minimumSizeHint()));
    setProperty("anchorOffset", anchorOffset());
    QRegion region;
    for (const QRect &part : m_menu->mask())
        region += part.translated(frameWidth, frameWidth).adjusted(-frameWidth, -frameWidth, frameWidth, frameWidth);
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
    updateGeometry();
    if (m_resized && parentWidget()) // in the window, not while being built
        m_resized();
}

} // namespace kestrova
