#include "app/DeviceIdentity.h"

#include "platform/PreferenceKeys.h"

#include <QUuid>

namespace kestrova {

QString ensureDeviceIdentifier(Preferences &preferences)
{
    auto device = prefs::deviceCell(preferences);
    if (!device.value().isEmpty())
        return device.value();
    device.set(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return device.value();
}

} // namespace kestrova
