#pragma once

#include "model/sync/ReplicaState.h"
#include "model/sync/SyncEntity.h"
#include "model/sync/SyncLayout.h"
#include "model/sync/SyncTransport.h"
#include "model/sync/TombstoneHorizon.h"

#include <QByteArray>
#include <QMap>
#include <QSet>

#include <map>
#include <optional>
#include <vector>

namespace kestrova::sync {

// A line waiting in the outbox until the segment it belongs to is on the target; until then a
// crash only writes that segment again, with the same lines first.
struct OutboxLine
{
    std::int64_t seq = 0;
    std::int64_t segment = 0; // first seq of the segment it belongs to
    QByteArray bytes;

    bool operator==(const OutboxLine &) const = default;
};

// How far a remote segment has been read: where its last good line starts, that line's
// checksum (to see that the file still begins the same way), and where it ends.
struct SegmentCursor
{
    qint64 lineStart = 0;
    QByteArray lineChecksum;
    qint64 end = 0;
    std::int64_t lastSeq = 0; // seq of that line

    bool operator==(const SegmentCursor &) const = default;
};

// Everything the mirror of one container keeps between runs.
struct SyncState
{
    LocalIdentity identity;
    bool bootstrapped = false;     // the target's data has been merged once
    bool publishedDevice = false;  // device.json is on the target
    qint64 localToken = 0;         // the local change history is absorbed up to here
    ReplicaState shadow;
    std::map<std::int64_t, OutboxLine> outbox;
    ActiveSegment active;
    std::vector<std::int64_t> sealedSegments;
    std::map<std::int64_t, qint64> segmentBytes; // sealed segment → its size on the target
    qint64 compactedAtMs = 0;                    // wall clock of the last snapshot (or first export)
    std::vector<OwnSnapshot> ownSnapshots;
    QMap<QString, QMap<std::int64_t, SegmentCursor>> cursors; // device → segment → cursor
    QMap<QString, QString> appliedSnapshots;                  // device → snapshot name
    // device → every line up to this seq has been merged (from segments or a snapshot)
    QMap<QString, std::int64_t> contiguous;
    // Tombstones dropped had stamps before this. Only those known for a horizon's time go: a
    // deletion that came late (from a computer that was offline) still meets the edits that other
    // devices made meanwhile. So each compaction notes what had been merged (`growing`), which
    // becomes `ripe` once it is a horizon old.
    Hlc horizon;
    struct Merged
    {
        std::int64_t atMs = 0; // wall clock; 0: none yet
        QMap<QString, std::int64_t> lines;
        bool operator==(const Merged &) const = default;
    };
    Merged ripe;
    Merged growing;
    QMap<QString, TombstoneHorizon> declared; // device → what its snapshot we merged said it dropped
    // This device's stamps from a clock that ran fast → their new ones, kept from before the
    // target is rewritten until the shadow takes them: a rewrite cut short goes on with the same.
    std::map<Hlc, Hlc> restamps;
    // This clock's time when sync stopped because it ran far behind: what waits to go out then
    // (every save since the last that went out) is stamped by the clock that is set right, as
    // changes saved with a fast clock are.
    std::optional<std::int64_t> behindSinceMs;
};

// Where SyncState is kept. save() is all or nothing.
class SyncStateStore
{
public:
    virtual ~SyncStateStore() = default;
    // nullopt when nothing has been saved yet.
    virtual SyncResult<std::optional<SyncState>> load() = 0;
    // Writes the state; of the shadow only the records in dirtyIds; appends the revisions.
    virtual SyncFailure save(const SyncState &state, const QSet<QString> &dirtyIds,
                             const std::vector<Revision> &revisions) = 0;
};

class MemorySyncStateStore final : public SyncStateStore
{
public:
    SyncResult<std::optional<SyncState>> load() override;
    SyncFailure save(const SyncState &state, const QSet<QString> &dirtyIds, const std::vector<Revision> &revisions) override;

    const std::vector<Revision> &revisions() const { return m_revisions; }
    // When set, save() fails (a full disk).
    void setFailing(bool failing) { m_failing = failing; }

private:
    std::optional<SyncState> m_state;
    std::vector<Revision> m_revisions;
    bool m_failing = false;
};

} // namespace kestrova::sync
