#pragma once

#include <QString>

namespace kestrova {

// What "kestrova doctor" prints for this session, with the user's stored shortcuts.
QString desktopDoctorText();

} // namespace kestrova
