#include "model/ChangeSet.h"

#include <algorithm>

namespace kestrova {

bool ChangeSet::touches(Entity entity) const
{
    return std::any_of(changes.begin(), changes.end(), [entity](const RecordChange &c) { return c.entity == entity; });
}

} // namespace kestrova
