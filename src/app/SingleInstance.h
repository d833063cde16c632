#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

class QObject;

namespace kestrova {

// Owns the per-session name that marks the running instance: the D-Bus name on the session
// bus, or, without a session bus, a lock file in the runtime folder.
class SingleInstance
{
public:
    static const QString serviceName;

    // True when this process is now the one instance. The service object, when given, is
    // exported on the bus before the name is taken, so no caller finds the name without it.
    bool claim(QObject *service = nullptr, const QString &objectPath = {});
    // Whether the last claim() went through D-Bus (false: lock file).
    bool onSessionBus() const { return m_onBus; }

    enum class Presence { NotRunning, OnSessionBus, Unreachable };
    // Whether another process holds the instance, and whether it can be reached on the bus.
    static Presence presence();

private:
    static QString lockFileName();

    bool m_onBus = false;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kestrova
