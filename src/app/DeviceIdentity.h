#pragma once

#include "platform/Preferences.h"

namespace kestrova {

// This device's identifier: the stored "device", or a new random UUID in upper case
// (8-4-4-4-12 hexadecimal digits) stored on first use and never changed afterwards.
QString ensureDeviceIdentifier(Preferences &preferences);

} // namespace kestrova
