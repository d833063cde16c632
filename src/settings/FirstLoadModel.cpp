#include "settings/FirstLoadModel.h"

#include "platform/LoginItem.h"
#include "platform/PreferenceKeys.h"
#include "platform/Shortcut.h"
#include "platform/ShortcutRegistration.h"
#include "platform/StoredShortcut.h"
#include "settings/HistorySize.h"

namespace kestrova {

QStringList summaryLines(const SettingsFacilities &facilities)
{
    const bool clipHistory = prefs::clipHistoryCell(facilities.preferences).value();
    const auto enabled = [](bool on) { return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); };
    const bool described = facilities.registration && facilities.registration->desktopDescribesTriggers();
    const auto shown = [&](const QString &name) { return shownShortcutText(facilities.shortcuts, name, described); };
    QStringList lines;
    lines << QStringLiteral("✔️ Your Paste hotkey is ") + shown(shortcuts::contextHotKey)
          << QStringLiteral("✔️ Your Add Snippet hotkey is ") + shown(shortcuts::addHotKey)
          << QStringLiteral("✔️ Clipboard History is ") + enabled(clipHistory);
    if (clipHistory) {
        lines << QStringLiteral("✔️ Storing a maximum of ")
                     + historySizeLabel(prefs::historySizeCell(facilities.preferences).value())
                     + QStringLiteral(" items in History.");
    }
    lines << QStringLiteral("✔️ Autolaunch at login is ") + enabled(facilities.loginItem.isRegistered());
    return lines;
}

FirstLoadModel::FirstLoadModel(Preferences &preferences, std::function<void()> dismiss, QObject *parent)
    : QObject(parent)
    , m_firstLoad(std::make_unique<Preference<bool>>(prefs::firstLoadCell(preferences)))
    , m_dismiss(std::move(dismiss))
{
    connect(&m_flow, &OnboardingPages::dismissChanged, this, [this](bool finished) {
        if (!finished)
            return;
        m_firstLoad->set(false);
        if (m_dismiss)
            m_dismiss();
    });
}

FirstLoadModel::~FirstLoadModel() = default;

} // namespace kestrova
