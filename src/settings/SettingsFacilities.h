#pragma once

#include "platform/DesktopSession.h"

namespace kestrova {

class LoginItem;
class Preferences;
class ShortcutRegistration;
class ShortcutStore;
namespace sync {
class SyncService;
}

// What the settings form and the onboarding pages read and write through. The application owns
// every piece; registration may be null where no grabber runs (tests).
struct SettingsFacilities
{
    Preferences &preferences;
    ShortcutStore &shortcuts;
    LoginItem &loginItem;
    ShortcutRegistration *registration = nullptr;
    sync::SyncService *sync = nullptr; // the mirror; null where none runs (tests)
    // How this session serves the shortcuts, which the forms tell the user.
    ShortcutWay shortcutWay = ShortcutWay::X11Grab;
    DesktopSession session = {};
};

} // namespace kestrova
