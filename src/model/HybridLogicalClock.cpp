#include "model/HybridLogicalClock.h"

#include <QDateTime>

#include <algorithm>

namespace kestrova {

HybridLogicalClock::HybridLogicalClock(WallClock wallClock)
    : m_wallClock(wallClock ? std::move(wallClock) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

qint64 HybridLogicalClock::tick()
{
    const qint64 physical = fromMilliseconds(m_wallClock());
    const qint64 lead = fromMilliseconds(maximumLead);
    qint64 last = m_last.load();
    qint64 next;
    do {
        // Further ahead than any remote may pull it: the wall clock was set back (it ran fast).
        // Following the old readings would stamp every save in the future until the wall
        // clock caught up (a restart drops them too: observe() caps what it takes); what was
        // seen from elsewhere still comes before.
        const qint64 observed = m_observed.load();
        next = last <= physical + lead ? std::max(physical, last + 1)
                                       : std::max(physical, observed <= physical + lead ? observed + 1 : physical);
    } while (!m_last.compare_exchange_weak(last, next));
    return next;
}

void HybridLogicalClock::observe(qint64 timestamp)
{
    const qint64 bound = fromMilliseconds(m_wallClock() + maximumLead);
    const qint64 seen = std::min(timestamp, bound);
    qint64 observed = m_observed.load();
    while (seen > observed && !m_observed.compare_exchange_weak(observed, seen)) {
    }
    qint64 last = m_last.load();
    while (seen > last && !m_last.compare_exchange_weak(last, seen)) {
    }
}

} // namespace kestrova
