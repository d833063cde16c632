#include "platform/wayland/WaylandPanelKeyboard.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrova {

namespace {

// Tells the window manager which launch the window answers (XWayland's windows), so an
// activation that came with a token is granted as the launch's own.
void setStartupId(QWindow &window, const QByteArray &token)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return;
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

void WaylandPanelKeyboard::grab(QWindow &window)
{
    if (!m_token.isEmpty()) {
        setStartupId(window, m_token);
        m_token.clear();
    }
    window.requestActivate();
}

} // namespace kestrova
