#include "model/sync/MirrorWorker.h"

#include "model/sync/FolderTransport.h"
#include "model/sync/SyncLayout.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <limits>

namespace kestrova::sync {

namespace {

constexpr int folderPollMs = 30'000;
constexpr int webDavPollMs = 45'000;
constexpr int watchDebounceMs = 500;
constexpr int retryNowMs = 100;
constexpr int moreToReadMs = 1000; // a cycle left files unread: the next one takes them
constexpr int maxLoggedPerCycle = 10;
constexpr int maxBackoffMs = 5 * 60'000;

// Tests shorten the poll with KESTROVA_SYNC_POLL_MS; users never need to.
int pollInterval(SyncTarget::Kind kind)
{
    bool ok = false;
    const int overridden = qEnvironmentVariableIntValue("KESTROVA_SYNC_POLL_MS", &ok);
    if (ok && overridden > 0)
        return overridden;
    return kind == SyncTarget::Kind::Folder ? folderPollMs : webDavPollMs;
}

} // namespace

MirrorWorker::MirrorWorker(PersistenceController &controller, WebDavConnectors webDav)
    : m_controller(controller)
    , m_webDav(std::move(webDav))
{
}

MirrorWorker::~MirrorWorker() = default;

QString MirrorWorker::machine() const
{
    // A profile copied to another machine or folder is a different device.
    return QString::fromLatin1(QSysInfo::machineUniqueId()) + QLatin1Char(':') + QDir(m_controller.directory()).absolutePath();
}

void MirrorWorker::configure(const SyncTarget &target)
{
    if (!m_debounce) {
        // Created here, on the worker's thread, so that they fire on it.
        m_debounce = new QTimer(this);
        m_debounce->setSingleShot(true);
        connect(m_debounce, &QTimer::timeout, this, &MirrorWorker::cycle);
        m_poll = new QTimer(this);
        connect(m_poll, &QTimer::timeout, this, &MirrorWorker::cycle);
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, &MirrorWorker::cycle);
    }
    m_containers.clear();
    m_transport.reset();
    delete m_watcher;
    m_watcher = nullptr;
    m_poll->stop();
    m_retry->stop();
    m_debounce->stop();
    m_failures = 0;
    m_target = target;
    m_status = SyncStatus{};
    m_status.enabled = target.kind != SyncTarget::Kind::None;
    if (!m_status.enabled) {
        emit reported(m_status);
        return;
    }
    if (!target.unusable.isEmpty()) {
        m_status.error = target.unusable;
        emit reported(m_status);
        return;
    }
    if (target.kind == SyncTarget::Kind::Folder) {
        m_transport = std::make_unique<FolderTransport>(target.folder);
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_debounce->start(watchDebounceMs); });
    } else {
        if (const QString refusal = WebDavTransport::refusalFor(target.url); !refusal.isEmpty()) {
            m_status.error = refusal;
            emit reported(m_status);
            return;
        }
        const auto connector = m_webDav();
        if (!connector) {
            m_status.error = connector.error().message;
            emit reported(m_status);
            return;
        }
        m_transport = connector.value()->connect(target.url, target.user, target.password);
    }
    for (Entity entity : {Entity::Snippet, Entity::Clip}) {
        Container container;
        container.local = std::make_unique<StoreLocalReplica>(m_controller, entity);
        auto connection = container.local->connection();
        if (!connection) {
            m_status.error = connection.error().message;
            continue; // a store that did not load stays out of sync; the other one syncs
        }
        container.state = std::make_unique<SqliteSyncStateStore>(*connection.value());
        container.mirror = std::make_unique<ContainerMirror>(entity, *container.local, *container.state, *m_transport, machine());
        container.mirror->setProgress([this](int done, int total) {
            m_status.progressDone = done;
            m_status.progressTotal = total;
            emit reported(m_status);
        });
        m_containers.push_back(std::move(container));
    }
    m_poll->start(pollInterval(target.kind));
    cycle();
}

void MirrorWorker::localChanged()
{
    if (!m_debounce || (m_transport && m_retry->isActive()))
        return; // not configured yet, or waiting out a failure: the retry takes this along
    m_debounce->start(exportDelayMs);
}

void MirrorWorker::forgetExportedChanges()
{
    // Sync is off: the change history is still pruned up to what the mirror took in when it
    // last ran (everything, when it never did), so that typing doesn't grow it for ever. After
    // that token, a mirror that comes back needs the clock of each field's last change only:
    // the rest goes too, every so often.
    for (Entity entity : {Entity::Snippet, Entity::Clip}) {
        StoreLocalReplica local(m_controller, entity);
        auto connection = local.connection();
        if (!connection)
            continue;
        SqliteSyncStateStore state(*connection.value());
        const auto exported = state.exportedToken();
        if (!exported)
            continue;
        if (!exported.value()) {
            local.forgetChangesThrough(std::numeric_limits<qint64>::max());
            continue;
        }
        local.forgetChangesThrough(*exported.value());
        const auto last = local.lastToken();
        const auto thinned = m_thinnedAt.find(entity);
        if (last && (thinned == m_thinnedAt.end() || last.value() - thinned->second >= ContainerMirror::forgetHistoryEvery)) {
            local.forgetOverwrittenChangesAfter(*exported.value());
            m_thinnedAt[entity] = last.value();
        }
    }
}

void MirrorWorker::decide(const QString &device, bool apply)
{
    for (Container &container : m_containers)
        container.mirror->decide(device, apply);
    runNow();
}

void MirrorWorker::runNow()
{
    if (m_transport)
        cycle();
}

void MirrorWorker::cycle()
{
    if (!m_transport) {
        forgetExportedChanges();
        return;
    }
    m_debounce->stop();
    m_status.syncing = true;
    emit reported(m_status);
    bool ok = true;
    bool again = false;
    bool more = false;
    QList<HeldDeletions> held;
    QString error;
    bool newer = false;
    QStringList warnings;
    for (Container &container : m_containers) {
        const ContainerMirror::Report report = container.mirror->runCycle();
        warnings += report.warnings;
        again = again || report.retry;
        more = more || report.more;
        held += report.held;
        newer = newer || report.newerFormat;
        if (!report.ok) {
            ok = false;
            error = report.error;
        }
    }
    m_status.syncing = false;
    m_status.newerFormat = newer;
    m_status.held = held;
    logOnce(warnings);
    m_status.progressDone = m_status.progressTotal = 0;
    if (ok) {
        // A success ends the back-off: saves go out after the usual short delay again.
        m_failures = 0;
        m_retry->stop();
        m_status.error.clear();
        m_status.warnings = warnings;
        m_status.lastSync = QDateTime::currentDateTime();
        if (again || more)
            m_retry->start(again ? retryNowMs : moreToReadMs);
        watchTarget();
    } else {
        m_status.error = error;
        scheduleRetry();
    }
    emit reported(m_status);
}

void MirrorWorker::logOnce(const QStringList &warnings)
{
    // A bad file is reported at every cycle; the log says so once, and again only after it
    // was gone for a cycle.
    const QSet<QString> current(warnings.cbegin(), warnings.cend());
    int logged = 0;
    for (const QString &warning : current) {
        if (m_logged.contains(warning))
            continue;
        if (++logged <= maxLoggedPerCycle)
            qWarning("sync: %s", qPrintable(warning));
    }
    if (logged > maxLoggedPerCycle)
        qWarning("sync: and %d more bad files", logged - maxLoggedPerCycle);
    m_logged = current;
}

void MirrorWorker::scheduleRetry()
{
    const int delay = std::min(maxBackoffMs, 2000 << std::min(m_failures, 8));
    ++m_failures;
    m_retry->start(delay);
}

void MirrorWorker::watchTarget()
{
    if (!m_watcher)
        return;
    // Every level that exists, so that a container or device folder appearing later is seen.
    QStringList folders{m_target.folder};
    for (Entity entity : {Entity::Snippet, Entity::Clip}) {
        const QString container = m_target.folder + QLatin1Char('/') + containerName(entity);
        const QString devices = m_target.folder + QLatin1Char('/') + layout::devicesDir(containerName(entity));
        folders.append(container);
        folders.append(devices);
        const QStringList names = QDir(devices).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : names)
            folders.append(devices + QLatin1Char('/') + name);
    }
    const QStringList watched = m_watcher->directories();
    bool added = false;
    for (const QString &folder : std::as_const(folders)) {
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            added = m_watcher->addPath(folder) || added;
    }
    if (added)
        m_debounce->start(watchDebounceMs); // what changed there before the watch began

}

} // namespace kestrova::sync
