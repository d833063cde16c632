#pragma once

#include "platform/Compositor.h"

struct xcb_connection_t;

namespace kestrova {

// The compositor of the X screen: the owner of the _NET_WM_CM_S0 selection, asked of the server
// on Qt's connection at every isRunning().
class X11Compositor : public Compositor
{
    Q_OBJECT
public:
    explicit X11Compositor(xcb_connection_t *connection, QObject *parent = nullptr);

    bool isRunning() const override;

private:
    xcb_connection_t *m_connection;
    quint32 m_selection = 0; // the selection's atom; 0 when the server could not name it
};

} // namespace kestrova
