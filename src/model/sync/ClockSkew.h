#pragma once

#include <QString>

#include <cstdint>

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

// "2 days", "5 hours", "40 minutes".
QString durationInWords(std::int64_t ms);

} // namespace kestrova::sync
