#pragma once

#include "platform/Preferences.h"

#include <QObject>

#include <memory>

namespace kestrova {

class UpdaterController;
class Updater;

// The rules of the settings form: the clipboard-history switch, whether its slider row shows
// (the row itself is HistorySizeRow), and which sections there are. Writes go straight to the preference store.
class SettingsModel : public QObject
{
    Q_OBJECT
public:
    SettingsModel(Preferences &preferences, UpdaterController *updaterController, QObject *parent = nullptr);
    ~SettingsModel() override;

    bool clipHistory() const { return m_clipHistory->value(); }
    void setClipHistory(bool on) { m_clipHistory->set(on); }
    // The slider row is shown only while the history is kept.
    bool showsHistorySize() const { return clipHistory(); }

    UpdaterController *updaterController() const { return m_updaterController; }
    // Shortcuts, history, login item, the update options when an updater is present, and sync last.
    int sectionCount() const { return m_updaterController ? 5 : 4; }

signals:
    void changed();

private:
    std::unique_ptr<Preference<bool>> m_clipHistory;
    UpdaterController *m_updaterController;
};

// The update options, copied from the updater when built and written back on every change.
class UpdaterSettingsModel : public QObject
{
    Q_OBJECT
public:
    explicit UpdaterSettingsModel(Updater &updater, QObject *parent = nullptr);

    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloadsUpdates; }
    // The download switch keeps its position but can't be changed while checks are off.
    bool canChangeAutomaticDownloads() const { return m_automaticallyChecksForUpdates; }

    void setAutomaticallyChecksForUpdates(bool on);
    void setAutomaticallyDownloadsUpdates(bool on);

signals:
    void changed();

private:
    Updater &m_updater;
    bool m_automaticallyChecksForUpdates;
    bool m_automaticallyDownloadsUpdates;
};

} // namespace kestrova
