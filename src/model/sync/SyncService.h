#pragma once

#include "model/Entity.h"
#include "model/sync/SyncTarget.h"
#include "model/sync/WebDavTransport.h"

#include <QObject>
#include <QThread>

namespace kestrova {
class PersistenceController;
}

namespace kestrova::sync {

class MirrorWorker;

// Keeps both stores mirrored to the chosen target, on a thread of its own: exports about a
// second after each local save, imports when the target changes (a watched folder) or every
// poll, and retries with growing pauses while the target can't be reached. Nothing is lost
// meanwhile: unsent lines wait in the store file.
class SyncService : public QObject
{
    Q_OBJECT
public:
    // webDav is asked for a connector whenever a WebDAV target is set.
    SyncService(PersistenceController &controller, WebDavConnectors webDav, QObject *parent = nullptr);
    ~SyncService() override;

    // Starts, changes or (Kind::None) stops the mirroring.
    void setTarget(const SyncTarget &target);
    SyncTarget target() const { return m_target; }
    SyncStatus status() const { return m_status; }
    // Runs a cycle now instead of at the next timer.
    void syncNow();
    // The user's word on deletions held from a device (status().held): apply them, or keep
    // the records on every device.
    void decide(const QString &device, bool apply);

signals:
    void statusChanged(const kestrova::sync::SyncStatus &status);

private:
    void onReport(const kestrova::sync::SyncStatus &status);

    PersistenceController &m_controller;
    QThread m_thread;
    MirrorWorker *m_worker = nullptr;
    SyncTarget m_target;
    SyncStatus m_status;
};

} // namespace kestrova::sync
