#pragma once

#include "model/Entity.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kestrova {

// The change history kept in every store file, in the same transaction as the change it
// describes. Each saved insert, each changed attribute and each delete is one entry, numbered
// by a token (strictly increasing per store file, never reused, also after pruning).
//
// To follow a store: remember the highest token you have handled, then ask
// ObjectContext::changesSince(entity, token) for the entries after it (an index range scan,
// cost proportional to what is returned). Values are not copied into the history: read the
// record's current value from the context; a deleted record's entry carries its id. A save that
// renumbers the rank attribute (rankAttribute) has one Updated entry for all of it, with key 0
// and no id.
struct HistoryEntry
{
    enum class Kind { Inserted = 1, Updated = 2, Deleted = 3 };

    qint64 token = 0;
    qint64 clock = 0;          // hybrid logical clock of the save (HybridLogicalClock)
    QString device;            // device identifier of the save
    Entity entity = Entity::Snippet;
    qint64 key = 0;            // row of the record in the store file
    std::optional<QUuid> id;   // the record's id at the time of the save
    Kind kind = Kind::Updated;
    std::optional<int> attribute; // the changed attribute (Kind::Updated only)
};

} // namespace kestrova
