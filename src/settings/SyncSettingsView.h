#pragma once

#include "settings/SyncSettingsModel.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kestrova {

// The "Sync" section at the end of the settings form: where to sync (off, a folder, a WebDAV
// server), an Apply button and the status line.
class SyncSettingsView : public QWidget
{
    Q_OBJECT
public:
    SyncSettingsView(Preferences &preferences, sync::SyncService *service, QWidget *parent = nullptr);

    SyncSettingsModel &model() { return m_model; }

private:
    void showKind();
    void apply();
    void refreshStatus();

    SyncSettingsModel m_model;
    QComboBox *m_kind;
    QLineEdit *m_folder;
    QLineEdit *m_url;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_status;
    QWidget *m_folderRow;
    QWidget *m_webDavRows;
};

} // namespace kestrova
