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

bool rankLess(int rankA, const std::optional<QUuid> &idA, int rankB, const std::optional<QUuid> &idB)
{
    if (rankA != rankB)
        return rankA < rankB;
    return compareIds(idA, idB) < 0;
}

bool snippetOrderLess(const Snippet &a, const Snippet &b)
{
    return rankLess(a.orderValue(), a.id(), b.orderValue(), b.id());
}

bool clipOrderLess(const Clip &a, const Clip &b)
{
    return rankLess(a.positionValue(), a.id(), b.positionValue(), b.id());
}

} // namespace kestrova
