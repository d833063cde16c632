#include "settings/SettingsModel.h"

#include "platform/PreferenceKeys.h"
#include "platform/Updater.h"

namespace kestrova {

SettingsModel::SettingsModel(Preferences &preferences, UpdaterController *updaterController, QObject *parent)
    : QObject(parent)
    , m_clipHistory(std::make_unique<Preference<bool>>(prefs::clipHistoryCell(preferences)))
    , m_updaterController(updaterController)
{
    m_clipHistory->onChange(this, [this](bool) { emit changed(); });
}

SettingsModel::~SettingsModel() = default;

UpdaterSettingsModel::UpdaterSettingsModel(Updater &updater, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
    , m_automaticallyChecksForUpdates(updater.automaticallyChecksForUpdates())
    , m_automaticallyDownloadsUpdates(updater.automaticallyDownloadsUpdates())
{
}

void UpdaterSettingsModel::setAutomaticallyChecksForUpdates(bool on)
{
    m_automaticallyChecksForUpdates = on;
    m_updater.setAutomaticallyChecksForUpdates(on);
    emit changed();
}

void UpdaterSettingsModel::setAutomaticallyDownloadsUpdates(bool on)
{
    if (!canChangeAutomaticDownloads())
        return;
    m_automaticallyDownloadsUpdates = on;
    m_updater.setAutomaticallyDownloadsUpdates(on);
    emit changed();
}

} // namespace kestrova
