#pragma once

#include "platform/PanelKeyboard.h"

struct xcb_connection_t;

namespace kestrova {

// An active keyboard grab on the panel's window, on Qt's X connection: the keys come to us while
// the window manager's active window and the X input focus stay with the application in front.
class X11PanelKeyboard : public PanelKeyboard
{
public:
    explicit X11PanelKeyboard(xcb_connection_t *connection);

    void grab(QWindow &window) override;

private:
    xcb_connection_t *m_connection;
};

} // namespace kestrova
