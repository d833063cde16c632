#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QStandardPaths>

namespace kestrova {

const QString SingleInstance::serviceName = QStringLiteral("io.kestrova.Kestrova");

QString SingleInstance::lockFileName()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/kestrova.lock");
}

bool SingleInstance::claim(QObject *service, const QString &objectPath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_onBus = true;
        if (service && !bus.registerObject(objectPath, service, QDBusConnection::ExportScriptableSlots))
            return false;
        const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        const bool claimed = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
        if (!claimed && service)
            bus.unregisterObject(objectPath);
        return claimed;
    }
    m_onBus = false;
    m_lock = std::make_unique<QLockFile>(lockFileName());
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

SingleInstance::Presence SingleInstance::presence()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        return bus.interface()->isServiceRegistered(serviceName).value() ? Presence::OnSessionBus
                                                                         : Presence::NotRunning;
    QLockFile lock(lockFileName());
    lock.setStaleLockTime(0);
    return lock.tryLock(0) ? Presence::NotRunning : Presence::Unreachable;
}

} // namespace kestrova
