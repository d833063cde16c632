#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QStandardPaths>

namespace kestrova {

const QString SingleInstance::serviceName = QStringLiteral("io.kestrova.Kestrova");

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_onBus = true;
        const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    }
    m_onBus = false;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    m_lock = std::make_unique<QLockFile>(runtime + QStringLiteral("/kestrova.lock"));
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

} // namespace kestrova
