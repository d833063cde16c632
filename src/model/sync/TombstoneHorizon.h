#pragma once

#include "model/sync/ReplicaState.h"

#include <QMap>
#include <QString>

#include <cstdint>

namespace kestrova::sync {

// What a device says with a snapshot: it has merged every line of each device up to a sequence
// number, and the tombstones it dropped had all their stamps before `before`. So a record it
// merged a write of from before then, and that it no longer holds, was deleted there: a device
// that was away a long time must not bring it back.
struct TombstoneHorizon
{
    Hlc before;
    QMap<QString, std::int64_t> lines; // device → every line up to this seq merged

    bool isNull() const { return before.isNull(); }
    bool operator==(const TombstoneHorizon &) const = default;
};

// Whether the declaring device, when it does not hold the record, has deleted it: it has merged
// a write of it from before its horizon (so it held it then), and no restore of it that it has
// not seen.
bool isDeletedBy(const TombstoneHorizon &horizon, const RecordFields &fields);
// Whether a device's copy of a record (null: none) holds it from before the horizon. What came
// only later (edits of a device that was away, reaching a record that had gone) holds nothing.
bool holdsFromBefore(const TombstoneHorizon &horizon, const RecordFields *fields);
// Whether a device's copy of a record lacks a field of it whose write the device had merged
// (fields go only with a deletion): it deleted the record, and the copy is made of edits that
// reached it after it dropped the tombstone.
bool isPartialCopy(const TombstoneHorizon &horizon, const RecordFields &here, const RecordFields &there);
// Whether the declaration has seen the write, and the write is before its horizon.
bool hasSeen(const TombstoneHorizon &horizon, const FieldStamp &stamp, std::int64_t seq);

} // namespace kestrova::sync
