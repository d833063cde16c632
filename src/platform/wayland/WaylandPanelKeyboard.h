#pragma once

#include "platform/PanelKeyboard.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QPointer>

#include <vector>

struct xcb_connection_t;

namespace kestrova {

// The keys for a panel in a Wayland session: no client may grab the keyboard there, so the panel
// asks to be activated, with the activation token of the command that opened it when there is
// one (desktops that prevent focus stealing need it).
// A panel on XWayland (an X connection given) has the focus when the server says so: the X focus
// events tell, since the toolkit takes the panel's own request for the answer.
class WaylandPanelKeyboard : public PanelKeyboard, public QAbstractNativeEventFilter
{
public:
    explicit WaylandPanelKeyboard(xcb_connection_t *connection);

    void grab(QWindow &window) override;
    bool takesFocus() const override { return true; }
    bool focusTaken(const QWindow &window) const override;
    bool focusGiven(const QWindow &window) const override;

    // The token for the next activation (XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID of the
    // command); used once.
    void setActivationToken(const QByteArray &token) override { m_token = token; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab;
    const Grab *find(const QWindow &window) const;

    struct Grab
    {
        QPointer<QWindow> window;
        bool given = false; // the keys came since grab()
        bool held = false;  // and are still there
    };

    xcb_connection_t *m_connection;
    QByteArray m_token;
    std::vector<Grab> m_grabs; // one per panel (the paste menu's, the tray menu's)
};

} // namespace kestrova
