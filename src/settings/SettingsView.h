#pragma once

#include "settings/SettingsFacilities.h"
#include "settings/SettingsModel.h"

#include <QWidget>

namespace kestrova {

class HistorySizeRow;
class SwitchButton;

// The automatic update options of the updater.
class UpdaterSettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit UpdaterSettingsView(Updater &updater, QWidget *parent = nullptr);

    UpdaterSettingsModel &model() { return m_model; }

private:
    void refresh();

    UpdaterSettingsModel m_model;
    SwitchButton *m_checks;
    SwitchButton *m_downloads;
};

// The settings form: shortcuts, clipboard history, login item, and the update options when an
// updater controller is given. Every control writes straight through.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    SettingsView(const SettingsFacilities &facilities, UpdaterController *updaterController,
                 QWidget *parent = nullptr);

    SettingsModel &model() { return m_model; }

private:
    void refresh();

    SettingsModel m_model;
    SwitchButton *m_clipHistory;
    HistorySizeRow *m_historySize;
};

} // namespace kestrova
