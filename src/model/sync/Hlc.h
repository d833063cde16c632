#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace kestrova::sync {

// A reading of the hybrid logical clock (model/HybridLogicalClock.h) as it travels: wall-clock
// milliseconds plus a counter that orders events within one millisecond.
struct Hlc
{
    std::int64_t wallMs = 0;
    std::uint32_t counter = 0;

    auto operator<=>(const Hlc &) const = default;
    bool isNull() const { return wallMs == 0 && counter == 0; }

    // The store's packed form: milliseconds in the high 48 bits, the counter in the low 16.
    static Hlc fromPacked(qint64 packed);
    qint64 packed() const;

    // Fixed-width text "0001734523456789-00000": text order equals clock order.
    QString toText() const;
    static std::optional<Hlc> fromText(QStringView text);
};

} // namespace kestrova::sync
