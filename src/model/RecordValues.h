#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <optional>

namespace kestrova::values {

// Conversions between typed attributes and the generic QVariant form (null = absent).

template <typename T>
QVariant toVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

inline std::optional<QString> toText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

inline std::optional<QUuid> toUuid(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toUuid();
}

inline std::optional<QDateTime> toDate(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDateTime();
}

inline qint16 clamp16(int value)
{
    return qint16(std::clamp(value, int(std::numeric_limits<qint16>::min()), int(std::numeric_limits<qint16>::max())));
}

inline bool fits16(int value)
{
    return value == clamp16(value);
}

} // namespace kestrova::values
