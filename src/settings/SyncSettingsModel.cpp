#include "settings/SyncSettingsModel.h"

#include "model/sync/SyncService.h"
#include "model/sync/WebDavTransport.h"
#include "platform/PreferenceKeys.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova {

QString applySyncTarget(Preferences &preferences, sync::SyncTarget::Kind kind, const QString &where,
                        const QString &user, const std::optional<QString> &password)
{
    using Kind = sync::SyncTarget::Kind;
    if (kind == Kind::None) {
        prefs::syncTargetCell(preferences).set(QStringLiteral("off"));
        return {};
    }
    if (kind == Kind::Folder) {
        if (!QDir::isAbsolutePath(where))
            return QStringLiteral("The sync folder must be an absolute path: %1").arg(where);
        if (!QFileInfo(where).isDir())
            return QStringLiteral("There is no folder %1.").arg(where);
        prefs::syncFolderCell(preferences).set(QDir::cleanPath(where));
        prefs::syncTargetCell(preferences).set(QStringLiteral("folder"));
        return {};
    }
    const QUrl url(where, QUrl::StrictMode);
    if (const QString refusal = sync::WebDavTransport::refusalFor(url); !refusal.isEmpty())
        return refusal;
    if (!url.userInfo().isEmpty())
        return QStringLiteral("Put the user name in its own field, not in the address.");
    if (!user.isEmpty() && password) {
        const SecretStore::Outcome stored = SecretStore::write(webDavSecretKey(url, user), *password);
        if (!stored.ok)
            return QStringLiteral("The password could not be kept in the Secret Service: %1").arg(stored.error);
    }
    prefs::syncUrlCell(preferences).set(url.toString());
    prefs::syncUserCell(preferences).set(user);
    prefs::syncTargetCell(preferences).set(QStringLiteral("webdav"));
    return {};
}

QString webDavSecretKey(const QUrl &url, const QString &user)
{
    return QStringLiteral("webdav:%1@%2").arg(user, url.toString(QUrl::RemoveUserInfo));
}

SyncSettingsModel::SyncSettingsModel(Preferences &preferences, sync::SyncService *service, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_service(service)
{
    if (m_service)
        connect(m_service, &sync::SyncService::statusChanged, this, &SyncSettingsModel::statusChanged);
}

sync::SyncTarget::Kind SyncSettingsModel::kind() const
{
    const QString kind = prefs::syncTargetCell(m_preferences).value();
    if (kind == QLatin1String("folder"))
        return sync::SyncTarget::Kind::Folder;
    if (kind == QLatin1String("webdav"))
        return sync::SyncTarget::Kind::WebDav;
    return sync::SyncTarget::Kind::None;
}

QString SyncSettingsModel::folder() const
{
    return prefs::syncFolderCell(m_preferences).value();
}

QString SyncSettingsModel::url() const
{
    return prefs::syncUrlCell(m_preferences).value();
}

QString SyncSettingsModel::user() const
{
    return prefs::syncUserCell(m_preferences).value();
}

QString SyncSettingsModel::statusText() const
{
    sync::SyncStatus status = m_service ? m_service->status() : sync::SyncStatus{};
    status.enabled = status.enabled && kind() != sync::SyncTarget::Kind::None;
    return sync::statusText(status);
}

QString SyncSettingsModel::apply(sync::SyncTarget::Kind kind, const QString &where, const QString &user,
                                 const QString &password)
{
    const QString problem = applySyncTarget(m_preferences, kind, where.trimmed(), user.trimmed(),
                                            password.isEmpty() ? std::nullopt : std::optional<QString>(password));
    emit statusChanged();
    return problem;
}

} // namespace kestrova
