#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace kestrova {

// Owns the per-session name that marks the running instance: the D-Bus name on the session
// bus, or, without a session bus, a lock file in the runtime folder.
class SingleInstance
{
public:
    static const QString serviceName;

    // True when this process is now the one instance.
    bool claim();
    // Whether the last claim() went through D-Bus (false: lock file).
    bool onSessionBus() const { return m_onBus; }

private:
    bool m_onBus = false;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kestrova
