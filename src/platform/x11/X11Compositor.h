#pragma once

#include "platform/Compositor.h"

#include <QAbstractNativeEventFilter>

struct xcb_connection_t;

namespace kestrova {

// The compositor of the X screen: the owner of the _NET_WM_CM_S0 selection. Followed through
// XFixes on Qt's connection: runningChanged() as a compositor takes the selection or its owner
// goes. Without XFixes it asks the server at every isRunning() and announces nothing.
class X11Compositor : public Compositor, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11Compositor(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11Compositor() override;

    bool isRunning() const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool askServer() const;
    bool follow();

    xcb_connection_t *m_connection;
    quint32 m_selection = 0; // the selection's atom; 0 when the server could not name it
    int m_selectionNotify = -1; // XFixes' selection-notify event type; -1 when not followed
    bool m_running = false;
};

} // namespace kestrova
