#pragma once

#include "model/Entity.h"

#include <QList>
#include <QUuid>
#include <QVariant>

#include <optional>
#include <utility>

namespace kestrova {

// What one successful save wrote, handed to the view context to merge.
struct RecordChange
{
    enum class Kind { Inserted, Updated, Deleted };

    Kind kind = Kind::Updated;
    Entity entity = Entity::Snippet;
    qint64 key = 0;     // row in the store file
    qint64 version = 0; // history sequence number of the save (per store file)
    QList<std::pair<int, QVariant>> values; // inserted: every attribute; updated: the changed ones
};

struct ChangeSet
{
    QList<RecordChange> changes;

    bool isEmpty() const { return changes.isEmpty(); }
    bool touches(Entity entity) const;
};

} // namespace kestrova
