#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestrova::sync {

// A hybrid logical clock reading: wall-clock milliseconds plus a counter that orders events
// within one millisecond (or while the wall clock lags behind what we have seen).
struct Hlc
{
    std::int64_t wallMs = 0;
    std::uint32_t counter = 0;

    auto operator<=>(const Hlc &) const = default;
    bool isNull() const { return wallMs == 0 && counter == 0; }

    // Fixed-width text "0001734523456789-00000": text order equals clock order.
    QString toText() const;
    static std::optional<Hlc> fromText(QStringView text);
};

// Issues readings for local events and takes in the readings of remote ones. A remote reading
// may move the clock ahead of the wall clock, but never by more than maxRemoteLeadMs: a device
// whose clock runs a year fast must not drag every other device's writes into the future.
class HybridLogicalClock
{
public:
    using WallClock = std::function<std::int64_t()>;
    static constexpr std::int64_t maxRemoteLeadMs = 24 * 60 * 60 * 1000;

    explicit HybridLogicalClock(WallClock wallClock = systemWallClock);

    // A new reading, greater than every reading issued or observed before.
    Hlc now();
    // Takes in a remote reading so that later local readings order after it.
    void observe(const Hlc &remote);
    Hlc last() const { return m_last; }

    static std::int64_t systemWallClock();

private:
    WallClock m_wallClock;
    Hlc m_last;
};

} // namespace kestrova::sync
