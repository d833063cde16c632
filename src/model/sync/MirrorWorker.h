#pragma once

#include "model/sync/ContainerMirror.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"
#include "model/sync/SyncTarget.h"
#include "model/sync/WebDavTransport.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

namespace kestrova::sync {

// The mirror's thread side: the transport, one ContainerMirror per store, and the timers that
// decide when a cycle runs. Lives on SyncService's thread; talks to it by queued signals.
class MirrorWorker : public QObject
{
    Q_OBJECT
public:
    MirrorWorker(PersistenceController &controller, WebDavConnectors webDav);
    ~MirrorWorker() override;

    // How long a local save waits before export, so that typing is one line, not fifty.
    static constexpr int exportDelayMs = 1000;

public slots:
    void configure(const kestrova::sync::SyncTarget &target);
    void localChanged();
    void runNow();
    void decide(const QString &device, bool apply);

signals:
    void reported(const kestrova::sync::SyncStatus &status);

private:
    struct Container
    {
        std::unique_ptr<StoreLocalReplica> local;
        std::unique_ptr<SqliteSyncStateStore> state;
        std::unique_ptr<ContainerMirror> mirror;
    };

    void cycle();
    void forgetExportedChanges();
    void watchTarget();
    void scheduleRetry();
    void logOnce(const QStringList &warnings);
    QString machine() const;

    PersistenceController &m_controller;
    WebDavConnectors m_webDav;
    SyncTarget m_target;
    std::unique_ptr<SyncTransport> m_transport;
    std::vector<Container> m_containers;
    QTimer *m_debounce = nullptr;
    QTimer *m_poll = nullptr;
    QTimer *m_retry = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    SyncStatus m_status;
    int m_failures = 0;
    QSet<QString> m_logged; // warnings of the last cycle, already in the log
    // While sync is off: the newest change-history token when the history after the exported
    // token was last thinned out, per store.
    std::map<Entity, qint64> m_thinnedAt;
};

} // namespace kestrova::sync
