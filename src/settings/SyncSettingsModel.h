#pragma once

#include "model/sync/SyncTarget.h"
#include "platform/Preferences.h"

#include <QObject>

#include <optional>

namespace kestrova {

namespace sync {
class SyncService;
}

// The Secret Service key of a WebDAV password.
QString webDavSecretKey(const QUrl &url, const QString &user);

// Checks a sync target and writes it to the preferences; a WebDAV password (when given) goes
// to the Secret Service first. Nothing is written when the answer is an error text.
QString applySyncTarget(Preferences &preferences, sync::SyncTarget::Kind kind, const QString &where,
                        const QString &user, const std::optional<QString> &password);

// The rules of the "Sync" section of the settings: what the preferences say, what the running
// mirror reports, and applying what the user typed.
class SyncSettingsModel : public QObject
{
    Q_OBJECT
public:
    SyncSettingsModel(Preferences &preferences, sync::SyncService *service, QObject *parent = nullptr);

    sync::SyncTarget::Kind kind() const;
    QString folder() const;
    QString url() const;
    QString user() const;
    // "Not syncing: …", "Last synced …" or "Last error: …".
    QString statusText() const;

    // Empty on success, else why nothing was changed. An empty password keeps the stored one.
    QString apply(sync::SyncTarget::Kind kind, const QString &where, const QString &user, const QString &password);

signals:
    void statusChanged();

private:
    Preferences &m_preferences;
    sync::SyncService *m_service;
};

} // namespace kestrova
