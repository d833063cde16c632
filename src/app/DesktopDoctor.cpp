#include "app/DesktopDoctor.h"

#include "platform/DesktopProbe.h"
#include "platform/Preferences.h"
#include "platform/ShortcutStore.h"

namespace kestrova {

QString desktopDoctorText()
{
    Preferences preferences;
    ShortcutStore store(preferences);
    store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
    store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
    const std::optional<Shortcut> menu = store.shortcut(shortcuts::contextHotKey);
    const std::optional<Shortcut> add = store.shortcut(shortcuts::addHotKey);

    const DesktopOffers offers = probeDesktop(QProcessEnvironment::systemEnvironment());
    return doctorReport(offers, planDesktop(offers), menu ? &*menu : nullptr, add ? &*add : nullptr);
}

} // namespace kestrova
