#include "model/sync/Hlc.h"

#include <algorithm>

namespace kestrova::sync {

namespace {
constexpr int wallDigits = 16;
constexpr int counterDigits = 5;
constexpr int counterBits = 16;
constexpr std::uint32_t counterMask = (1u << counterBits) - 1;
} // namespace

Hlc Hlc::fromPacked(qint64 packed)
{
    return {packed >> counterBits, static_cast<std::uint32_t>(packed & counterMask)};
}

qint64 Hlc::packed() const
{
    return (wallMs << counterBits) | std::min(counter, counterMask);
}

QString Hlc::toText() const
{
    // Written digit by digit: a bootstrap formats tens of thousands of these.
    QString text(wallDigits + 1 + counterDigits, QLatin1Char('0'));
    QChar *digits = text.data();
    std::uint64_t wall = static_cast<std::uint64_t>(std::max<std::int64_t>(wallMs, 0));
    for (int i = wallDigits - 1; i >= 0 && wall > 0; --i, wall /= 10)
        digits[i] = QLatin1Char(char('0' + wall % 10));
    digits[wallDigits] = QLatin1Char('-');
    std::uint32_t count = std::min<std::uint32_t>(counter, 99999);
    for (int i = wallDigits + counterDigits; i > wallDigits && count > 0; --i, count /= 10)
        digits[i] = QLatin1Char(char('0' + count % 10));
    return text;
}

std::optional<Hlc> Hlc::fromText(QStringView text)
{
    if (text.size() != wallDigits + 1 + counterDigits || text[wallDigits] != QLatin1Char('-'))
        return std::nullopt;
    std::int64_t wall = 0;
    std::uint32_t count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == wallDigits)
            continue;
        const char16_t unit = text[i].unicode();
        if (unit < '0' || unit > '9')
            return std::nullopt;
        if (i < wallDigits)
            wall = wall * 10 + (unit - '0');
        else
            count = count * 10 + (unit - '0');
    }
    if (count > counterMask || wall >= (qint64(1) << 47))
        return std::nullopt;
    return Hlc{wall, count};
}

} // namespace kestrova::sync
