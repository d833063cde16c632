#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrova::sync {

// This computer's clock against the target's: the date the target gives a file just written,
// against this clock at the write. A target that gives no dates, or dates by this computer's
// own clock (a local disk), reads as agreeing.
struct ClockReading
{
    std::int64_t offsetMs = 0; // this clock minus the target's
    std::int64_t wallMs = 0;   // this clock when read
    std::int64_t steadyMs = 0; // the steady clock then

    // Whether it still tells the offset: the wall clock was not set since (nor did the
    // computer sleep, which stops the steady clock).
    bool holdsAt(std::int64_t wallMs, std::int64_t steadyMs) const;
};

ClockReading readingOf(std::int64_t wallBeforeWrite, std::int64_t wallAfterWrite, std::int64_t steadyMs,
                       std::int64_t targetDateMs);

// What the status says when the clocks are further apart than sync allows (a change stamped
// by a clock running that fast or slow would beat, or lose to, every edit of the other
// devices); empty when they agree well enough.
QString clockProblem(std::int64_t offsetMs);

// Where this computer's clock stands against the other devices' of a target that gives no
// clock of its own, by what the devices report of each other. Every device applies the same
// rule: the reference is the lower median of the devices' clocks, and a clock more than the
// lead a clock may take away from it is off. `aheadOfOthers` holds, for each other device that
// reports this one ahead, by how much; `othersAhead`, for each device this one holds changes
// of that wait, by how much that device is ahead. `devices` counts this one too.
struct PeerClockVerdict
{
    bool ahead = true;
    std::int64_t offsetMs = 0;
    int devices = 0;
};
std::optional<PeerClockVerdict> peerClockVerdict(int devices, std::vector<std::int64_t> aheadOfOthers,
                                                 std::vector<std::int64_t> othersAhead);
// What the status says then. Between two devices nothing tells which clock is wrong.
QString peerClockProblem(const PeerClockVerdict &verdict);

// Whether a new reading of the same offset says something new: worth writing out again.
bool changedMaterially(std::int64_t wasMs, std::int64_t nowMs);

// "2 days", "5 hours", "40 minutes".
QString durationInWords(std::int64_t ms);

} // namespace kestrova::sync
