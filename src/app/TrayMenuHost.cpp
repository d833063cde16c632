#include "app/TrayMenuHost.h"

#include "app/MenuContent.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kestrova {


QPoint trayMenuTopLeft(const QRect &icon, const QRect &available, QSize menu)
{
    const int x = std::clamp(icon.left(), available.left(), std::max(available.left(), available.right() + 1 - menu.width()));
    const bool roomBelow = icon.bottom() + 1 + menu.height() <= available.bottom() + 1;
    const int y = roomBelow ? icon.bottom() + 1 : icon.top() - menu.height();
    return {x, std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - menu.height()))};
}

TrayMenuHost::TrayMenuHost(Parts parts, PanelKeyboard &keyboard, const Compositor &compositor, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_compositor(compositor)
    , m_window(QRect(0, 0, MenuView::rootWidth, MenuView::pageMinimumHeight), m_presented, keyboard)
{
    m_window.setObjectName(QStringLiteral("tray-menu"));
    m_window.setWindowTitle(QStringLiteral("Kestrova"));
    connect(&m_window, &FloatingPanel::resignedKey, this, [this] { m_window.setContent(nullptr); });
}

MenuView *TrayMenuHost::menu() const
{
    auto *content = static_cast<MenuContent *>(m_window.contentView());
    return content ? content->menu() : nullptr;
}

void TrayMenuHost::open(const QRect &iconGeometry)
{
    const QRect icon = iconGeometry.isValid() ? iconGeometry : QRect(QCursor::pos(), QSize(1, 1));
    QScreen *screen = QGuiApplication::screenAt(icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    MenuEnvironment environment = m_parts.environment ? m_parts.environment() : MenuEnvironment{};
    // "Settings..." and "Quick Add..." push their page into this window and then ask for
    // dismissal: the window stays up with the page, until Escape or a click outside.
    environment.actions.dismiss = [this] {
        const MenuView *shown = menu();
        if (!shown || !shown->showsPage())
            close();
    };
    auto *controls = new MenuControls;
    auto *view = new MenuView(*controls, false, nullptr, std::move(environment));
    controls->setParent(view);
    auto *content = new MenuContent(view, m_compositor, [this] { placePage(); });
    m_icon = icon;
    m_available = screen->availableGeometry();
    const QPoint topLeft = trayMenuTopLeft(icon, m_available, content->sizeHint());
    view->setRoom(MenuContent::listRoom(m_available, topLeft));

    m_window.setContent(content);
    m_window.setFrameTopLeftPoint(topLeft + view->anchorOffset());
    m_window.orderFront();
    m_window.makeKeyWindow();
    if (m_parts.cameOnScreen)
        m_parts.cameOnScreen();
    emit menuShown();
}

// A page is wider and taller than the rows: it goes where the whole page fits by the icon, and
// the rows come back to their place when it closes.
void TrayMenuHost::placePage()
{
    auto *content = static_cast<MenuContent *>(m_window.contentView());
    if (!content)
        return;
    const QPoint topLeft = trayMenuTopLeft(m_icon, m_available, content->sizeHint());
    const QPoint anchor = topLeft + content->anchorOffset();
    if (content->menu()->showsPage() || m_pagePlaced)
        m_window.setFrameTopLeftPoint(anchor);
    m_pagePlaced = content->menu()->showsPage();
}

void TrayMenuHost::close()
{
    if (m_window.isVisible())
        m_window.close();
}

} // namespace kestrova
