#include "model/SortOrder.h"

namespace kestrova {

int compareIds(const std::optional<QUuid> &a, const std::optional<QUuid> &b)
{
    if (!a || !b)
        return int(a.has_value()) - int(b.has_value());
    const QByteArray left = a->toRfc4122();
    const QByteArray right = b->toRfc4122();
    return left < right ? -1 : (right < left ? 1 : 0);
}

bool snippetOrderLess(const Snippet &a, const Snippet &b)
{
    if (a.orderValue() != b.orderValue())
        return a.orderValue() < b.orderValue();
    return compareIds(a.id(), b.id()) < 0;
}

bool clipOrderLess(const Clip &a, const Clip &b)
{
    if (a.positionValue() != b.positionValue())
        return a.positionValue() < b.positionValue();
    return compareIds(a.id(), b.id()) < 0;
}

} // namespace kestrova
