#include "model/sync/HybridLogicalClock.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace kestrova::sync {

namespace {
constexpr int wallDigits = 16;
constexpr int counterDigits = 5;
constexpr std::uint32_t maxCounter = 99999;
} // namespace

QString Hlc::toText() const
{
    return QStringLiteral("%1-%2").arg(wallMs, wallDigits, 10, QLatin1Char('0')).arg(counter, counterDigits, 10, QLatin1Char('0'));
}

std::optional<Hlc> Hlc::fromText(QStringView text)
{
    if (text.size() != wallDigits + 1 + counterDigits || text[wallDigits] != QLatin1Char('-'))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != wallDigits && !text[i].isDigit())
            return std::nullopt;
    }
    bool wallOk = false;
    bool counterOk = false;
    Hlc hlc{text.left(wallDigits).toLongLong(&wallOk), text.mid(wallDigits + 1).toUInt(&counterOk)};
    if (!wallOk || !counterOk)
        return std::nullopt;
    return hlc;
}

HybridLogicalClock::HybridLogicalClock(WallClock wallClock)
    : m_wallClock(std::move(wallClock))
{
}

std::int64_t HybridLogicalClock::systemWallClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

Hlc HybridLogicalClock::now()
{
    const std::int64_t wall = m_wallClock();
    if (wall > m_last.wallMs)
        m_last = {wall, 0};
    else if (m_last.counter < maxCounter)
        ++m_last.counter;
    else
        m_last = {m_last.wallMs + 1, 0}; // counter exhausted: borrow a millisecond, keep the order strict
    return m_last;
}

void HybridLogicalClock::observe(const Hlc &remote)
{
    const std::int64_t ceiling = m_wallClock() + maxRemoteLeadMs;
    Hlc capped = remote;
    if (capped.wallMs > ceiling)
        capped = {ceiling, 0};
    m_last = std::max(m_last, capped);
}

} // namespace kestrova::sync
