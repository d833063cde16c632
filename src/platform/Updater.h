#pragma once

#include "platform/Preferences.h"
#include "platform/UpdateFeed.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace kestrova {

class HttpDownload;

namespace updaterprefs {
inline const QString feedUrl = QStringLiteral("updater.feedURL");
inline const QString publicKey = QStringLiteral("updater.publicKey");
inline const QString automaticallyChecks = QStringLiteral("updater.automaticallyChecksForUpdates");
inline const QString automaticallyDownloads = QStringLiteral("updater.automaticallyDownloadsUpdates");
inline const QString lastCheck = QStringLiteral("updater.lastCheckTime");
} // namespace updaterprefs

// Where updates come from. Distribution builds configure none, and then there is no updater.
struct UpdateFeedSettings
{
    QUrl feedUrl;
    QByteArray publicKey; // raw 32-byte Ed25519 key; downloads are never kept without it
};

// The feed configured in the preferences ("updater.feedURL", "updater.publicKey" in base64),
// or none when no feed URL is set.
std::optional<UpdateFeedSettings> configuredUpdateFeed(const Preferences &preferences);

struct UpdateCheckResult
{
    enum class Status { UpdateAvailable, UpToDate, Failed };
    Status status = Status::Failed;
    bool userInitiated = false;
    QString latestVersion;
    QString downloadedFile; // the verified download in the cache folder, when one was kept
    QString message;        // what the user is told
};

// Checks the feed, compares versions and, when asked to, downloads the update into its own
// cache folder and keeps it only if its signature verifies. Nothing downloaded is ever run.
// Every request has a deadline, a stall timeout and a size cap; redirects and the download must
// stay HTTPS (plain HTTP only when the feed itself is on this machine). The transfers and the
// signature check are the network module's, loaded at the first check.
class Updater : public QObject
{
    Q_OBJECT
public:
    Updater(Preferences &preferences, UpdateFeedSettings feed, QString currentVersion, QString cacheDir,
            QObject *parent = nullptr);
    ~Updater() override;

    // False while a check or download runs.
    bool canCheckForUpdates() const { return !m_busy; }

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool on);
    QDateTime lastCheckTime() const;

    // The user asked; the result is always shown. Does nothing while a check runs.
    void checkForUpdates();
    // The daily check; only news is worth showing.
    void checkForUpdatesInBackground();

    QString cacheDir() const { return m_cacheDir; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const UpdateCheckResult &result);

private:
    void startCheck(bool userInitiated);
    void get(const QUrl &url, qint64 cap, std::chrono::milliseconds deadline,
             std::function<QString(const QByteArray &)> received, std::function<void(const QString &)> finished);
    void feedArrived(const QString &error);
    void startDownload(const UpdateFeedEntry &entry);
    void downloadArrived(const QString &error);
    void fail(const QString &reason);
    void finish(UpdateCheckResult result);

    Preferences &m_preferences;
    UpdateFeedSettings m_feed;
    QString m_currentVersion;
    QString m_cacheDir;
    std::chrono::milliseconds m_timeout{20000};
    std::unique_ptr<HttpDownload> m_transfer;
    QByteArray m_feedBytes;
    std::unique_ptr<QTemporaryFile> m_download;
    std::optional<UpdateFeedEntry> m_entry;
    bool m_busy = false;
    bool m_userInitiated = false;
};

// The standard updater controller: owns the updater and runs the daily automatic check.
class UpdaterController : public QObject
{
    Q_OBJECT
public:
    // None when no feed is configured.
    static std::unique_ptr<UpdaterController> create(Preferences &preferences, const QString &currentVersion,
                                                     QObject *parent = nullptr);
    UpdaterController(Preferences &preferences, UpdateFeedSettings feed, const QString &currentVersion,
                      const QString &cacheDir, QObject *parent = nullptr);

    Updater &updater() { return m_updater; }

    // Starts the schedule: a first look shortly after start, then hourly; a check runs when
    // automatic checks are on and the last one is a day old.
    void startUpdater();

    // How results reach the user; by default a small "Software Update" window for what the
    // user asked and for news found by the daily check.
    void setPresenter(std::function<void(const UpdateCheckResult &)> presenter) { m_presenter = std::move(presenter); }

    static bool isCheckDue(const QDateTime &lastCheck, const QDateTime &now);

private:
    void tick();

    Updater m_updater;
    QTimer m_schedule;
    std::function<void(const UpdateCheckResult &)> m_presenter;
};

// The small window that tells the user the result of a check.
void showUpdateResult(const UpdateCheckResult &result);

} // namespace kestrova

Q_DECLARE_METATYPE(kestrova::UpdateCheckResult)
