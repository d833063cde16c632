#include "model/sync/ClockSkew.h"

#include "model/HybridLogicalClock.h"

#include <cstdlib>

namespace kestrova::sync {

namespace {
constexpr std::int64_t minuteMs = 60'000;
constexpr std::int64_t hourMs = 60 * minuteMs;
constexpr std::int64_t dayMs = 24 * hourMs;
// A steady clock and a wall clock that nobody set part by far less than this.
constexpr std::int64_t driftMs = minuteMs;

QString counted(std::int64_t count, const char *unit)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

bool ClockReading::holdsAt(std::int64_t wall, std::int64_t steady) const
{
    return std::llabs((wall - wallMs) - (steady - steadyMs)) < driftMs;
}

ClockReading readingOf(std::int64_t wallBeforeWrite, std::int64_t wallAfterWrite, std::int64_t steadyMs,
                       std::int64_t targetDateMs)
{
    const std::int64_t offset = targetDateMs > 0 ? (wallBeforeWrite + wallAfterWrite) / 2 - targetDateMs : 0;
    return {offset, wallAfterWrite, steadyMs};
}

QString clockProblem(std::int64_t offsetMs)
{
    if (std::llabs(offsetMs) <= HybridLogicalClock::maximumLead)
        return {};
    return QStringLiteral("This computer's clock is %1 %2 the sync server's. Set the clock right to keep syncing; "
                          "what you change meanwhile goes out then.")
        .arg(durationInWords(std::llabs(offsetMs)), offsetMs > 0 ? QStringLiteral("ahead of") : QStringLiteral("behind"));
}

QString durationInWords(std::int64_t ms)
{
    if (ms >= 36 * hourMs)
        return counted((ms + dayMs / 2) / dayMs, "day");
    if (ms >= 90 * minuteMs)
        return counted((ms + hourMs / 2) / hourMs, "hour");
    return counted((ms + minuteMs / 2) / minuteMs, "minute");
}

} // namespace kestrova::sync
