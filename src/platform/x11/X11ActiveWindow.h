#pragma once

#include "platform/ActiveWindow.h"

struct xcb_connection_t;

namespace kestrova {

// The front window through EWMH (_NET_ACTIVE_WINDOW) and the X input focus, on Qt's connection.
class X11ActiveWindow : public ActiveWindow
{
public:
    explicit X11ActiveWindow(xcb_connection_t *connection);

    FrontWindow front() const override;
    void refocus(const FrontWindow &front) override;

private:
    quint32 atom(const char *name) const;
    quint32 inputFocus() const;
    quint32 activeWindow() const;
    quint32 topLevelOf(quint32 window) const;
    bool readClass(quint32 window, FrontWindow &into) const;

    xcb_connection_t *m_connection;
    quint32 m_root;
    quint32 m_netActiveWindow;
};

} // namespace kestrova
