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
    if (!wallOk || !counterOk || hlc.counter > counterMask || hlc.wallMs >= (qint64(1) << 47))
        return std::nullopt;
    return hlc;
}

} // namespace kestrova::sync
