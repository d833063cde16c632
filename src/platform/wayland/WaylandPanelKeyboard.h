#pragma once

#include "platform/PanelKeyboard.h"

#include <QByteArray>

namespace kestrova {

// The keys for a panel in a Wayland session: no client may grab the keyboard there, so the panel
// asks to be activated, with the activation token of the command that opened it when there is
// one (desktops that prevent focus stealing need it).
class WaylandPanelKeyboard : public PanelKeyboard
{
public:
    void grab(QWindow &window) override;
    bool takesFocus() const override { return true; }

    // The token for the next activation (XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID of the
    // command); used once.
    void setActivationToken(const QByteArray &token) override { m_token = token; }

private:
    QByteArray m_token;
};

} // namespace kestrova
