#include "platform/x11/X11PanelKeyboard.h"

#include <xcb/xcb.h>

namespace kestrova {

X11PanelKeyboard::X11PanelKeyboard(xcb_connection_t *connection)
    : m_connection(connection)
{
}

void X11PanelKeyboard::grab(QWindow &window)
{
    // Qt takes a popup's grab only once the mapping has come back from the server; keys typed
    // in between would still go to the front application. The map request is already out on
    // this connection, so the window is viewable when the server reads the grab. Qt's own grab
    // later renews it, and its ungrab at the close ends both.
    const xcb_grab_keyboard_cookie_t cookie = xcb_grab_keyboard(
        m_connection, 1, xcb_window_t(window.winId()), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_discard_reply(m_connection, cookie.sequence);
    xcb_flush(m_connection);
}

} // namespace kestrova
