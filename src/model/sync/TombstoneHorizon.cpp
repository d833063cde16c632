#include "model/sync/TombstoneHorizon.h"

#include "model/sync/SyncLine.h"

#include <algorithm>

namespace kestrova::sync {

bool hasSeen(const TombstoneHorizon &horizon, const FieldStamp &stamp, std::int64_t seq)
{
    // A write of an earlier version, whose line is not known, counts as unseen.
    return stamp.hlc < horizon.before && seq > 0 && horizon.lines.value(stamp.device) >= seq;
}

bool holdsFromBefore(const TombstoneHorizon &horizon, const RecordFields *fields)
{
    return fields && std::any_of(fields->begin(), fields->end(), [&](const auto &entry) { return entry.second.stamp.hlc < horizon.before; });
}

bool isPartialCopy(const TombstoneHorizon &horizon, const RecordFields &here, const RecordFields &there)
{
    // A newer value of the field there replaced the write, it did not remove it; and a tombstone
    // there deletes the record here as it merges.
    if (const auto deletion = there.find(deletedField); deletion != there.end() && deletion->second.value == QJsonValue(true))
        return false;
    return std::any_of(here.begin(), here.end(), [&](const auto &entry) {
        return hasSeen(horizon, entry.second.stamp, entry.second.seq) && !there.contains(entry.first);
    });
}

bool isDeletedBy(const TombstoneHorizon &horizon, const RecordFields &fields)
{
    if (horizon.isNull())
        return false;
    bool seen = false;
    for (const auto &[field, reg] : fields) {
        const bool restore = field == deletedField && reg.value == QJsonValue(false);
        if (reg.seq == 0) {
            if (restore)
                return false; // a restore of an earlier version: it may not have seen it
            continue;
        }
        if (horizon.lines.value(reg.stamp.device) < reg.seq) {
            if (restore)
                return false; // brought back where it never learnt of: the restore reaches it too
            continue; // an edit it did not see loses to its deletion, as any edit does
        }
        // An edit it saw later, when it had dropped the tombstone already, it did not take in.
        seen = seen || reg.stamp.hlc < horizon.before;
    }
    return seen;
}

} // namespace kestrova::sync
