#include "platform/Updater.h"

#include "platform/NetworkModule.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kestrova {

namespace {
constexpr bool automaticallyChecksDefault = true;
constexpr bool automaticallyDownloadsDefault = false;
// A large download on a slow line may take a while; a stalled one ends after the timeout.
constexpr std::chrono::minutes downloadDeadline{30};
} // namespace

std::optional<UpdateFeedSettings> configuredUpdateFeed(const Preferences &preferences)
{
    const QString url = preferences.value(updaterprefs::feedUrl).toString().trimmed();
    if (url.isEmpty())
        return std::nullopt;
    const auto key = QByteArray::fromBase64Encoding(preferences.value(updaterprefs::publicKey).toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    return UpdateFeedSettings{QUrl(url), key && key.decoded.size() == 32 ? key.decoded : QByteArray()};
}

Updater::Updater(Preferences &preferences, UpdateFeedSettings feed, QString currentVersion, QString cacheDir,
                 QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_feed(std::move(feed))
    , m_currentVersion(std::move(currentVersion))
    , m_cacheDir(std::move(cacheDir))
{
}

Updater::~Updater() = default;

bool Updater::automaticallyChecksForUpdates() const
{
    return m_preferences.value(updaterprefs::automaticallyChecks, automaticallyChecksDefault).toBool();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    m_preferences.setValue(updaterprefs::automaticallyChecks, on);
}

bool Updater::automaticallyDownloadsUpdates() const
{
    return m_preferences.value(updaterprefs::automaticallyDownloads, automaticallyDownloadsDefault).toBool();
}

void Updater::setAutomaticallyDownloadsUpdates(bool on)
{
    m_preferences.setValue(updaterprefs::automaticallyDownloads, on);
}

QDateTime Updater::lastCheckTime() const
{
    return m_preferences.value(updaterprefs::lastCheck).toDateTime();
}

void Updater::checkForUpdates()
{
    startCheck(true);
}

void Updater::checkForUpdatesInBackground()
{
    startCheck(false);
}

void Updater::startCheck(bool userInitiated)
{
    if (m_busy)
        return;
    m_busy = true;
    m_userInitiated = userInitiated;
    m_entry.reset();
    emit canCheckForUpdatesChanged(false);
    m_preferences.setValue(updaterprefs::lastCheck, QDateTime::currentDateTimeUtc());
    if (!isAllowedUpdateUrl(m_feed.feedUrl)) {
        // Results always arrive later, never inside the call that asked.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("the update feed address is not HTTPS")); });
        return;
    }
    m_feedBytes.clear();
    get(m_feed.feedUrl, maxFeedBytes, m_timeout,
        [this](const QByteArray &piece) {
            m_feedBytes += piece;
            return QString();
        },
        [this](const QString &error) { feedArrived(error); });
}

void Updater::get(const QUrl &url, qint64 cap, std::chrono::milliseconds deadline,
                  std::function<QString(const QByteArray &)> received, std::function<void(const QString &)> finished)
{
    QString problem;
    const NetworkServices *services = networkServices(problem);
    if (!services) {
        QTimer::singleShot(0, this, [this, problem] { fail(problem); });
        return;
    }
    const QUrl feedUrl = m_feed.feedUrl;
    m_transfer = services->download({url, QStringLiteral("Kestrova/%1").arg(m_currentVersion), cap, deadline, m_timeout,
                                     [feedUrl](const QUrl &target) { return isAllowedUpdateUrl(target, feedUrl); },
                                     std::move(received), std::move(finished)});
}

void Updater::feedArrived(const QString &error)
{
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    auto parsed = parseUpdateFeed(m_feedBytes);
    if (const auto *problem = std::get_if<QString>(&parsed)) {
        fail(*problem);
        return;
    }
    const auto &entry = std::get<UpdateFeedEntry>(parsed);
    if (compareVersions(entry.version, m_currentVersion) <= 0) {
        finish({UpdateCheckResult::Status::UpToDate, m_userInitiated, entry.version, {},
                QStringLiteral("Kestrova %1 is the newest version.").arg(m_currentVersion)});
        return;
    }
    m_entry = entry;
    if (automaticallyDownloadsUpdates() && !m_feed.publicKey.isEmpty()) {
        startDownload(entry);
        return;
    }
    finish({UpdateCheckResult::Status::UpdateAvailable, m_userInitiated, entry.version, {},
            QStringLiteral("Kestrova %1 is available (you have %2). Download it from %3")
                .arg(entry.version, m_currentVersion, entry.url.toDisplayString())});
}

void Updater::startDownload(const UpdateFeedEntry &entry)
{
    if (!QDir().mkpath(m_cacheDir)) {
        fail(QStringLiteral("could not create the folder %1").arg(m_cacheDir));
        return;
    }
    m_download = std::make_unique<QTemporaryFile>(m_cacheDir + QStringLiteral("/partial-XXXXXX"));
    if (!m_download->open()) {
        fail(QStringLiteral("could not write into %1").arg(m_cacheDir));
        return;
    }
    if (!isAllowedUpdateUrl(entry.url, m_feed.feedUrl)) {
        fail(QStringLiteral("the download address is not HTTPS"));
        return;
    }
    get(
        entry.url, entry.size, downloadDeadline,
        [this](const QByteArray &piece) {
            if (m_download->write(piece) < 0)
                return QStringLiteral("could not write the download: %1").arg(m_download->errorString());
            return QString();
        },
        [this](const QString &error) { downloadArrived(error); });
}

void Updater::downloadArrived(const QString &error)
{
    std::unique_ptr<QTemporaryFile> download = std::move(m_download);
    const UpdateFeedEntry entry = *m_entry;
    QString failure = error;
    if (failure.isEmpty() && (!download->flush() || download->size() != entry.size))
        failure = QStringLiteral("the download is not the size the feed gives");
    if (!failure.isEmpty()) {
        fail(failure);
        return;
    }
    const uchar *bytes = download->map(0, download->size());
    const bool verified = bytes
                          && verifyEd25519(m_feed.publicKey,
                                           QByteArray::fromRawData(reinterpret_cast<const char *>(bytes),
                                                                   qsizetype(download->size())),
                                           entry.signature);
    if (bytes)
        download->unmap(const_cast<uchar *>(bytes));
    if (!verified) {
        fail(QStringLiteral("its signature did not verify, so it was deleted"));
        return;
    }
    // The name comes from the checked version only, never from the server.
    const QString target = m_cacheDir + QStringLiteral("/kestrova-%1.update").arg(entry.version);
    QFile::remove(target);
    download->close();
    if (!download->rename(target)) {
        fail(QStringLiteral("could not keep the download as %1").arg(target));
        return;
    }
    download->setAutoRemove(false);
    finish({UpdateCheckResult::Status::UpdateAvailable, m_userInitiated, entry.version, target,
            QStringLiteral("Kestrova %1 is available (you have %2). It was downloaded and its signature verified: "
                           "%3")
                .arg(entry.version, m_currentVersion, target)});
}

void Updater::fail(const QString &reason)
{
    const QString message =
        m_entry ? QStringLiteral("Kestrova %1 is available, but its download failed: %2.").arg(m_entry->version, reason)
                : QStringLiteral("Could not check for updates: %1.").arg(reason);
    finish({UpdateCheckResult::Status::Failed, m_userInitiated, m_entry ? m_entry->version : QString(), {}, message});
}

void Updater::finish(UpdateCheckResult result)
{
    m_download.reset();
    m_busy = false;
    emit canCheckForUpdatesChanged(true);
    emit checkFinished(result);
}

std::unique_ptr<UpdaterController> UpdaterController::create(Preferences &preferences, const QString &currentVersion,
                                                             QObject *parent)
{
    const auto feed = configuredUpdateFeed(preferences);
    if (!feed)
        return nullptr;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                          + QStringLiteral("/Kestrova/updates");
    return std::make_unique<UpdaterController>(preferences, *feed, currentVersion, cache, parent);
}

UpdaterController::UpdaterController(Preferences &preferences, UpdateFeedSettings feed,
                                     const QString &currentVersion, const QString &cacheDir, QObject *parent)
    : QObject(parent)
    , m_updater(preferences, std::move(feed), currentVersion, cacheDir)
    , m_presenter(&showUpdateResult)
{
    connect(&m_updater, &Updater::checkFinished, this, [this](const UpdateCheckResult &result) {
        const bool news = result.status == UpdateCheckResult::Status::UpdateAvailable;
        if ((result.userInitiated || news) && m_presenter)
            m_presenter(result);
    });
    connect(&m_schedule, &QTimer::timeout, this, &UpdaterController::tick);
}

void UpdaterController::startUpdater()
{
    // The first look waits a little, so that start-up and login stay quick.
    QTimer::singleShot(std::chrono::seconds(30), this, &UpdaterController::tick);
    m_schedule.start(std::chrono::hours(1));
}

bool UpdaterController::isCheckDue(const QDateTime &lastCheck, const QDateTime &now)
{
    // A last check in the future means the clock was changed: check rather than wait for it.
    return !lastCheck.isValid() || lastCheck > now || lastCheck.secsTo(now) >= 24 * 60 * 60;
}

void UpdaterController::tick()
{
    if (m_updater.automaticallyChecksForUpdates()
        && isCheckDue(m_updater.lastCheckTime(), QDateTime::currentDateTimeUtc()))
        m_updater.checkForUpdatesInBackground();
}

void showUpdateResult(const UpdateCheckResult &result)
{
    const auto icon = result.status == UpdateCheckResult::Status::Failed ? QMessageBox::Warning
                                                                         : QMessageBox::Information;
    auto *box = new QMessageBox(icon, QStringLiteral("Software Update"), result.message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace kestrova
