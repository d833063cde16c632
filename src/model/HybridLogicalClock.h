#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace kestrova {

// Hybrid logical clock: milliseconds since the Unix epoch in the high 48 bits, a counter in
// the low 16. tick() is strictly increasing across threads and never behind the wall clock's
// past readings, unless the wall clock was set back by more than maximumLead; observe() moves it past a timestamp seen elsewhere (another device, the store
// file's history), but never more than maximumLead ahead of this machine's clock.
class HybridLogicalClock
{
public:
    using WallClock = std::function<qint64()>; // milliseconds since the epoch

    explicit HybridLogicalClock(WallClock wallClock = {});

    qint64 tick();
    void observe(qint64 timestamp);
    qint64 last() const { return m_last.load(); }
    qint64 wallMilliseconds() const { return m_wallClock(); }

    static qint64 milliseconds(qint64 timestamp) { return timestamp >> 16; }
    static qint64 fromMilliseconds(qint64 milliseconds) { return milliseconds << 16; }
    // How far another device's clock may run ahead of ours before its writes wait for ours to
    // catch up; the same bound keeps this clock from being dragged into the future.
    static constexpr qint64 maximumLead = qint64(10) * 60 * 1000;

private:
    WallClock m_wallClock;
    std::atomic<qint64> m_last{0};
    std::atomic<qint64> m_observed{0}; // the newest timestamp seen elsewhere
};

} // namespace kestrova
