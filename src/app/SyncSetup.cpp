#include "app/SyncSetup.h"

#include "platform/PreferenceKeys.h"
#include "model/sync/WebDavTransport.h"
#include "platform/NetworkModule.h"
#include "platform/SecretStore.h"
#include "settings/SyncSettingsModel.h"

#include <algorithm>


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

// How long `sync webdav … --user` waits for the server to check the login.
constexpr int loginTimeoutMs = 15'000;

CommandOutcome failed(const QString &message)
{
    return {ExitCode::Failure, {}, message};
}

CommandOutcome decideHeldDeletions(const QString &device, bool apply, sync::SyncService *running)
{
    if (!running)
        return {ExitCode::NotRunning, {}, QStringLiteral("Kestrova is not running; held deletions wait until it runs")};
    const QList<sync::HeldDeletions> held = running->status().held;
    const auto found = std::find_if(held.cbegin(), held.cend(), [&](const sync::HeldDeletions &batch) {
        return batch.device.compare(device, Qt::CaseInsensitive) == 0;
    });
    if (found == held.cend())
        return failed(QStringLiteral("no deletions from device %1 are held (see kestrova sync status)").arg(device));
    running->decide(found->device, apply);
    if (apply)
        return {ExitCode::Ok, QStringLiteral("Deleting the %1 snippets that %2 deleted.\n").arg(found->count).arg(found->device).toUtf8(), {}};
    return {ExitCode::Ok, QStringLiteral("Keeping the %1 snippets; they stay on every device.\n").arg(found->count).toUtf8(), {}};
}

} // namespace

sync::SyncResult<const sync::WebDavConnector *> webDavConnector()
{
    QString problem;
    if (const auto *connector = networkModuleObject<sync::WebDavConnector>(sync::webDavConnectorEntry, problem))
        return connector;
    return sync::SyncError{problem};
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
            // Without the password every request would be refused, and the status would blame
            // the server: say what is really wrong.
            const SecretStore::Outcome secret = SecretStore::read(webDavSecretKey(target.url, target.user));
            const QString again = QStringLiteral("kestrova sync webdav %1 --user %2").arg(target.url.toString(), target.user);
            if (!secret.ok) {
                problem = QStringLiteral("The WebDAV password could not be read from the keyring (%1). Unlock the "
                                         "keyring or start one, then give the password again: %2")
                              .arg(secret.error, again);
            } else if (!secret.secret) {
                problem = QStringLiteral("No WebDAV password for %1 is in the keyring. Give it again: %2").arg(target.user, again);
            }
            target.unusable = problem;
            target.password = secret.secret.value_or(QString());
        }
    }
    return target;
}

CommandOutcome runSyncCommand(const Command &command, const QByteArray &input, Preferences &preferences,
                              sync::SyncService *running)
{
    const QString &action = command.syncAction;
    if (action == QLatin1String("apply") || action == QLatin1String("refuse"))
        return decideHeldDeletions(command.syncTarget, action == QLatin1String("apply"), running);
    if (action == QLatin1String("status")) {
        QString problem;
        const sync::SyncTarget target = storedSyncTarget(preferences, problem);
        QString text = describe(target);
        if (running) {
            sync::SyncStatus status = running->status();
            status.enabled = status.enabled && target.kind != sync::SyncTarget::Kind::None; // an "off" just written
            text += sync::statusText(status) + QLatin1Char('\n');
        }
        else
            text += QStringLiteral("Kestrova is not running; it syncs while it runs.\n");
        return {ExitCode::Ok, text.toUtf8(), {}};
    }
    using Kind = sync::SyncTarget::Kind;
    const Kind kind = action == QLatin1String("folder") ? Kind::Folder
                      : action == QLatin1String("webdav") ? Kind::WebDav
                                                          : Kind::None;
    std::optional<QString> password;
    if (command.syncUser) {
        password = QString::fromUtf8(input);
        if (password->endsWith(QLatin1Char('\n')))
            password->chop(1);
        if (password->endsWith(QLatin1Char('\r')))
            password->chop(1);
    }
    if (kind == Kind::WebDav && password) {
        const QUrl url(command.syncTarget, QUrl::StrictMode);
        if (sync::WebDavTransport::refusalFor(url).isEmpty()) {
            const auto connector = webDavConnector();
            if (!connector)
                return failed(connector.error().message);
            if (const auto refused = connector.value()->connect(url, *command.syncUser, *password, loginTimeoutMs)->checkLogin())
                return failed(*refused);
        }
    }
    const QString problem = applySyncTarget(preferences, kind, command.syncTarget, command.syncUser.value_or(QString()), password);
    if (!problem.isEmpty())
        return failed(problem);
    if (kind == Kind::None)
        return {ExitCode::Ok, QByteArrayLiteral("Sync is off: everything stays on this computer.\n"), {}};
    return {ExitCode::Ok, QStringLiteral("Syncing through %1\n").arg(command.syncTarget).toUtf8(), {}};
}

} // namespace kestrova
