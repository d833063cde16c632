#include "model/SortOrder.h"

#include <cstring>

namespace kestrova {

int compareIds(const std::optional<QUuid> &a, const std::optional<QUuid> &b)
{
    if (!a || !b)
        return int(a.has_value()) - int(b.has_value());
    // The 16 bytes are data1, data2 and data3 big-endian, then data4: compared field by field.
    if (a->data1 != b->data1)
        return a->data1 < b->data1 ? -1 : 1;
    if (a->data2 != b->data2)
        return a->data2 < b->data2 ? -1 : 1;
    if (a->data3 != b->data3)
        return a->data3 < b->data3 ? -1 : 1;
    const int rest = std::memcmp(a->data4, b->data4, sizeof a->data4);
    return (rest > 0) - (rest < 0);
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
