#include "platform/wayland/WaylandPanelKeyboard.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrova {

namespace {

// Tells the window manager which launch the window answers (XWayland's windows), so an
// activation that came with a token is granted as the launch's own.
void setStartupId(xcb_connection_t *connection, QWindow &window, const QByteArray &token)
{
    const char name[] = "_NET_STARTUP_ID";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> startupId(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    const char utf8Name[] = "UTF8_STRING";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> utf8(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(utf8Name), utf8Name), nullptr),
        &std::free);
    if (!startupId || !utf8)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), startupId->atom, utf8->atom,
                        8, quint32(token.size()), token.constData());
}

} // namespace

WaylandPanelKeyboard::WaylandPanelKeyboard(xcb_connection_t *connection)
    : m_connection(connection)
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

void WaylandPanelKeyboard::grab(QWindow &window)
{
    std::erase_if(m_grabs, [&window](const Grab &grab) { return !grab.window || grab.window == &window; });
    // Without X, the toolkit hears of the focus from the compositor itself: its word holds.
    m_grabs.push_back({&window, !m_connection, false});
    if (m_connection && !m_token.isEmpty())
        setStartupId(m_connection, window, m_token);
    m_token.clear();
    window.requestActivate();
}

const WaylandPanelKeyboard::Grab *WaylandPanelKeyboard::find(const QWindow &window) const
{
    const auto found = std::find_if(m_grabs.cbegin(), m_grabs.cend(),
                                    [&window](const Grab &grab) { return grab.window.data() == &window; });
    return found == m_grabs.cend() ? nullptr : &*found;
}

bool WaylandPanelKeyboard::focusTaken(const QWindow &window) const
{
    const Grab *grab = find(window);
    return !grab || (grab->given && !grab->held);
}

bool WaylandPanelKeyboard::focusGiven(const QWindow &window) const
{
    const Grab *grab = find(window);
    return !grab || grab->given;
}

bool WaylandPanelKeyboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
        return false;
    // Focus events only because the pointer is over the window move no keys; a focus out to a
    // window inside it keeps them.
    const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
    if (focus->detail == XCB_NOTIFY_DETAIL_POINTER
        || (type == XCB_FOCUS_OUT && focus->detail == XCB_NOTIFY_DETAIL_INFERIOR))
        return false;
    for (Grab &grab : m_grabs) {
        if (!grab.window || !grab.window->handle() || xcb_window_t(grab.window->winId()) != focus->event)
            continue;
        grab.held = type == XCB_FOCUS_IN;
        grab.given = grab.given || grab.held;
    }
    return false;
}

} // namespace kestrova
