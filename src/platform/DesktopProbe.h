#pragma once

#include "platform/DesktopSession.h"

namespace kestrova {

namespace wayland {
class Connection;
}

// What this session offers: its kind from the environment, whether an X display answers, and
// the globals of the compositor (through connection when one is open, else a short-lived one).
DesktopOffers probeDesktop(const QProcessEnvironment &environment, const wayland::Connection *connection = nullptr);

} // namespace kestrova
