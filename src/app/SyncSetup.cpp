#include "app/SyncSetup.h"

#include "model/sync/WebDavTransport.h"
#include "platform/PreferenceKeys.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova {

namespace {

QString describe(const sync::SyncTarget &target)
{
    switch (target.kind) {
    case sync::SyncTarget::Kind::Folder:
        return QStringLiteral("Sync target: folder %1\n").arg(target.folder);
    case sync::SyncTarget::Kind::WebDav:
        return QStringLiteral("Sync target: WebDAV %1%2\n")
            .arg(target.url.toString(QUrl::RemoveUserInfo),
                 target.user.isEmpty() ? QString() : QStringLiteral(" as %1").arg(target.user));
    case sync::SyncTarget::Kind::None:
        break;
    }
    return QStringLiteral("Sync target: none\n");
}

CommandOutcome failed(const QString &message)
{
    return {ExitCode::Failure, {}, message};
}

} // namespace

QString webDavSecretKey(const QUrl &url, const QString &user)
{
    return QStringLiteral("webdav:%1@%2").arg(user, url.toString(QUrl::RemoveUserInfo));
}

sync::SyncTarget storedSyncTarget(Preferences &preferences, QString &problem)
{
    sync::SyncTarget target;
    const QString kind = prefs::syncTargetCell(preferences).value();
    if (kind == QLatin1String("folder")) {
        target.kind = sync::SyncTarget::Kind::Folder;
        target.folder = prefs::syncFolderCell(preferences).value();
    } else if (kind == QLatin1String("webdav")) {
        target.kind = sync::SyncTarget::Kind::WebDav;
        target.url = QUrl(prefs::syncUrlCell(preferences).value());
        target.user = prefs::syncUserCell(preferences).value();
        if (!target.user.isEmpty()) {
            const SecretStore::Outcome secret = SecretStore::read(webDavSecretKey(target.url, target.user));
            if (!secret.ok)
                problem = QStringLiteral("The WebDAV password could not be read from the Secret Service: %1").arg(secret.error);
            target.password = secret.secret.value_or(QString());
        }
    }
    return target;
}

CommandOutcome runSyncCommand(const Command &command, const QByteArray &input, Preferences &preferences,
                              const sync::SyncService *running)
{
    const QString &action = command.syncAction;
    if (action == QLatin1String("status")) {
        QString problem;
        QString text = describe(storedSyncTarget(preferences, problem));
        if (running)
            text += sync::statusText(running->status()) + QLatin1Char('\n');
        else
            text += QStringLiteral("Kestrova is not running; it syncs while it runs.\n");
        return {ExitCode::Ok, text.toUtf8(), {}};
    }
    if (action == QLatin1String("off")) {
        prefs::syncTargetCell(preferences).set(QStringLiteral("off"));
        return {ExitCode::Ok, QByteArrayLiteral("Sync is off: everything stays on this computer.\n"), {}};
    }
    if (action == QLatin1String("folder")) {
        if (!QDir::isAbsolutePath(command.syncTarget))
            return failed(QStringLiteral("the sync folder must be an absolute path: %1").arg(command.syncTarget));
        if (!QFileInfo(command.syncTarget).isDir())
            return failed(QStringLiteral("no such folder: %1").arg(command.syncTarget));
        prefs::syncFolderCell(preferences).set(QDir::cleanPath(command.syncTarget));
        prefs::syncTargetCell(preferences).set(QStringLiteral("folder"));
        return {ExitCode::Ok, QStringLiteral("Syncing through %1\n").arg(QDir::cleanPath(command.syncTarget)).toUtf8(), {}};
    }
    const QUrl url(command.syncTarget, QUrl::StrictMode);
    if (const QString refusal = sync::WebDavTransport::refusalFor(url); !refusal.isEmpty())
        return failed(refusal);
    if (!url.userInfo().isEmpty())
        return failed(QStringLiteral("put the user name in --user, not in the URL"));
    const QString user = command.syncUser.value_or(QString());
    if (!user.isEmpty()) {
        QString password = QString::fromUtf8(input);
        if (password.endsWith(QLatin1Char('\n')))
            password.chop(1);
        if (password.endsWith(QLatin1Char('\r')))
            password.chop(1);
        const SecretStore::Outcome stored = SecretStore::write(webDavSecretKey(url, user), password);
        if (!stored.ok)
            return failed(QStringLiteral("the password could not be kept in the Secret Service: %1").arg(stored.error));
    }
    prefs::syncUrlCell(preferences).set(url.toString());
    prefs::syncUserCell(preferences).set(user);
    prefs::syncTargetCell(preferences).set(QStringLiteral("webdav"));
    return {ExitCode::Ok, QStringLiteral("Syncing through %1\n").arg(url.toString()).toUtf8(), {}};
}

} // namespace kestrova
