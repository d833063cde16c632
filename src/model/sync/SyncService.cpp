#include "model/sync/SyncService.h"

#include "model/PersistenceController.h"
#include "model/sync/MirrorWorker.h"

namespace kestrova::sync {

SyncService::SyncService(PersistenceController &controller, WebDavConnectors webDav, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_worker(new MirrorWorker(controller, std::move(webDav)))
{
    qRegisterMetaType<kestrova::sync::SyncTarget>();
    qRegisterMetaType<kestrova::sync::SyncStatus>();
    m_thread.setObjectName(QStringLiteral("sync"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &MirrorWorker::reported, this, &SyncService::onReport);
    connect(&controller, &PersistenceController::storeDidSave, m_worker, &MirrorWorker::localChanged);
    m_thread.start();
}

SyncService::~SyncService()
{
    m_thread.quit();
    m_thread.wait();
}

void SyncService::setTarget(const SyncTarget &target)
{
    m_target = target;
    QMetaObject::invokeMethod(m_worker, "configure", Qt::QueuedConnection, Q_ARG(kestrova::sync::SyncTarget, target));
}

void SyncService::syncNow()
{
    QMetaObject::invokeMethod(m_worker, &MirrorWorker::runNow, Qt::QueuedConnection);
}

void SyncService::decide(const QString &device, bool apply)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, device, apply] { worker->decide(device, apply); },
                              Qt::QueuedConnection);
}

void SyncService::onReport(const SyncStatus &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

} // namespace kestrova::sync
