#include "model/sync/ClockSkew.h"

#include "model/HybridLogicalClock.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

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

std::optional<PeerClockVerdict> peerClockVerdict(int devices, std::vector<std::int64_t> aheadOfOthers,
                                                 std::vector<std::int64_t> othersAhead)
{
    // Sorted by clock, the reference is at index r = (devices - 1) / 2: this clock is ahead of
    // it when r + 1 other clocks are behind this one, and behind it when devices - r other
    // clocks are ahead. The offset is the smallest lead among the ones that count.
    const size_t reference = static_cast<size_t>(std::max(devices - 1, 0) / 2);
    const auto off = [](std::vector<std::int64_t> &leads, size_t needed) -> std::optional<std::int64_t> {
        std::erase_if(leads, [](std::int64_t lead) { return lead <= HybridLogicalClock::maximumLead; });
        if (needed == 0 || leads.size() < needed)
            return std::nullopt;
        std::sort(leads.begin(), leads.end(), std::greater<>());
        return leads[needed - 1];
    };
    if (devices < 2)
        return std::nullopt;
    if (const auto by = off(aheadOfOthers, reference + 1))
        return PeerClockVerdict{true, *by, devices};
    // Between two devices that would take two others: only the one ahead stops.
    if (const auto by = off(othersAhead, static_cast<size_t>(devices) - reference))
        return PeerClockVerdict{false, *by, devices};
    return std::nullopt;
}

QString peerClockProblem(const PeerClockVerdict &verdict)
{
    const QString by = durationInWords(verdict.offsetMs);
    if (verdict.devices < 3)
        return QStringLiteral("This computer's clock is %1 ahead of the other device's; one of the two clocks is wrong. "
                              "Set it right to keep syncing; what you change here meanwhile goes out then.")
            .arg(by);
    return QStringLiteral("This computer's clock is %1 %2 the other devices'. Set the clock right to keep syncing; "
                          "what you change meanwhile goes out then.")
        .arg(by, verdict.ahead ? QStringLiteral("ahead of") : QStringLiteral("behind"));
}

bool changedMaterially(std::int64_t wasMs, std::int64_t nowMs)
{
    return std::llabs(nowMs - wasMs) > std::max(HybridLogicalClock::maximumLead, std::llabs(wasMs) / 8);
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
