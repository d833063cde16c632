#pragma once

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
};

} // namespace kestrova
