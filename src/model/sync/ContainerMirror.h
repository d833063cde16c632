#pragma once

#include "model/sync/ClockSkew.h"
#include "model/sync/LocalReplica.h"
#include "model/sync/Snapshot.h"
#include "model/sync/SyncState.h"
#include "model/sync/SyncTarget.h"
#include "model/sync/SyncTransport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace kestrova::sync {

// Mirrors one container (the library or the history) between the local store and a target:
// absorbs local saves into lines, uploads them, merges other devices' lines and snapshots into
// the local store, and compacts its own files. One cycle runs to completion on the caller's
// thread; a failed step leaves everything to be tried again by the next cycle.
class ContainerMirror
{
public:
    struct Report
    {
        bool ok = true;
        QString error;           // plain words, for the status line
        QStringList warnings;    // bad remote files that were skipped
        bool newerFormat = false; // another device writes a format we can't read: update
        int linesApplied = 0;
        int linesExported = 0;
        bool retry = false;      // the user saved while we merged; run again soon
        QList<HeldDeletions> held; // remote deletions waiting for the user's word
        bool more = false;       // files were left for the next cycle: run again soon
    };
    // What one cycle reads at most; the rest waits for the next cycle.
    static constexpr int maxFilesPerCycle = 1000;
    static constexpr qint64 maxBytesPerCycle = 64 * 1024 * 1024;
    // A file that failed is read again when its size changes, or after this long.
    static constexpr std::int64_t failedRereadMs = 5 * 60'000;
    // A remote batch deleting at least this many records, and more than a quarter of the
    // library, waits until the user applies or refuses it.
    static constexpr int minHeldDeletions = 10;
    // Change-history entries the state has taken in are dropped once this many have gathered:
    // dropping the few of every cycle would write the same page of the store file each time.
    static constexpr qint64 forgetHistoryEvery = 256;
    using Progress = std::function<void(int done, int total)>;
    // The largest segment, and what calls for a snapshot: more segments than this since the
    // last one, at least this many bytes of them (or as many as the last snapshot has), or this
    // long since the last one; how long a tombstone is kept. Tests shrink them.
    struct Limits
    {
        qsizetype segmentBytes = layout::maxSegmentBytes;
        int sealedSegments = layout::maxSealedSegments;
        qint64 snapshotBytes = layout::snapshotAfterBytes;
        qint64 snapshotAgeMs = layout::snapshotAfterMs;
        qint64 tombstoneHorizonMs = layout::tombstoneHorizonMs;
    };

    ContainerMirror(Entity entity, LocalReplica &local, SyncStateStore &stateStore, SyncTransport &transport,
                    QString machine);

    Report runCycle();
    // The user's word on the deletions held from a device: apply them, or keep the records
    // (and bring them back on every device). Taken at the next cycle.
    void decide(const QString &device, bool apply);
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setLimits(Limits limits) { m_limits = limits; }
    // Makes the id and nonce this device takes when it needs a new identity; a simulation gives
    // ids of its own, so that its run repeats.
    using IdentitySource = std::function<LocalIdentity(const QString &machine)>;
    void setIdentitySource(IdentitySource source) { m_newIdentity = std::move(source); }

    // Loaded state (after the first cycle), for tests and the status line.
    const SyncState &state() const { return m_state; }
    QString deviceId() const { return m_state.identity.device; }

private:
    void runSteps(Report &report);
    bool loadState(Report &report);
    bool saveState(Report &report, const QSet<QString> &dirty = {}, const std::vector<Revision> &revisions = {});
    void checkOwnFolder(Report &report);
    // False (the cycle stops, saying why) while this clock is far from the target's.
    bool clockAgrees(Report &report);
    SyncResult<ClockReading> readTargetClock();
    // Reads the other devices' device.json; false (the cycle stops, saying why) while this
    // clock is far from the others' by what they and this device report.
    bool peersAgree(const std::vector<RemoteEntry> &devices, Report &report);
    DeviceInfo ownInfo() const;
    // Writes device.json when it is missing or what it reports changed.
    SyncFailure publishDevice();
    // Sync stops because this clock runs far behind: noted (and saved) once.
    void noteBehind(std::int64_t now, Report &report);
    // What waited here this cycle becomes what this device reports.
    void noteWaiting(const Report &report);
    // Changes this device stamped while its clock ran fast, once it runs right again: stamped
    // anew, on the target too. False when the cycle must stop.
    bool restampFastChanges(Report &report);
    std::set<Hlc> fastStampsInOwnSegments(std::int64_t limit, std::map<std::int64_t, QByteArray> &files);
    void renewIdentity();
    // What the local store must take after its own changes went out.
    struct Absorbed
    {
        QSet<QString> touched; // ids whose local value lost to a newer remote write, or restored
        bool placesChanged = false; // a record came or went, or took another place: ranks follow
    };
    // `restoring`: records inserted again since the last read win over their deletion.
    Absorbed absorb(const LocalRead &local, bool restoring, Report &report);
    QSet<QString> restoredRecords(const LocalRead &local) const;
    // A line of this device's, numbered and put in the outbox.
    SyncLine queueLine(const Hlc &hlc, std::vector<SyncOp> ops);
    bool import(const LocalRead &local, Absorbed absorbed, const std::vector<RemoteEntry> &devices, Report &report);
    // After the first import: this device's own records out; false when the cycle must stop.
    bool finishBootstrap(const LocalRead &before, Report &report);
    void importDevice(const QString &device, QSet<QString> &touched, std::vector<Revision> &revisions,
                      bool &placesChanged, Report &report);
    // What one device brings in one cycle, read but not merged yet.
    struct DeviceBatch
    {
        std::vector<SyncLine> lines;
        std::optional<Snapshot> snapshot;
    };
    enum class Verdict { Merge, Hold, Refuse };
    void importSegment(const QString &device, std::int64_t firstSeq, qint64 size, DeviceBatch &batch, Report &report);
    std::optional<Snapshot> coveringSnapshot(const QString &device, std::vector<std::tuple<Hlc, QString, qint64>> snapshots,
                                             const std::map<std::int64_t, qint64> &segments, Report &report);
    QSet<QString> deletionsIn(const DeviceBatch &batch) const;
    // What this device says of the tombstones it dropped, having merged each device's lines up to `merged`.
    TombstoneHorizon ownHorizon(const QMap<QString, std::int64_t> &merged) const;
    // Its own, and what the snapshots it merged said (but that of `except`).
    std::vector<TombstoneHorizon> declarations(const QString &except = {}) const;
    void withoutDroppedWrites(SyncLine &line, const std::vector<TombstoneHorizon> &declared) const;
    // Records of this device's that the snapshot's device deleted and dropped since.
    QSet<QString> deletedBy(const Snapshot &snapshot, bool liveOnly) const;
    // `keep`: records whose deletion the user refused.
    void mergeSnapshot(Snapshot &&snapshot, const QSet<QString> &keep, QSet<QString> &touched,
                       std::vector<Revision> &revisions, bool &placesChanged);
    // A remote file that failed at this size: not read again (its warning still reported).
    bool seenFailing(const QString &path, qint64 size, Report &report);
    void failed(const QString &path, qint64 size, const QString &warning, Report &report);
    bool withinBudget(qint64 bytes, Report &report);
    void forgetVanishedDevices(const std::vector<RemoteEntry> &devices);
    Verdict verdictOn(const QString &device, const QSet<QString> &deletions, Report &report);
    static void withoutDeletions(DeviceBatch &batch, const QSet<QString> &ids);
    // Moves the device's contiguous mark over the segments read; false when a hole remains.
    bool advanceContiguous(const QString &device, const std::map<std::int64_t, qint64> &segments);
    bool applyToLocal(const LocalRead &local, const QSet<QString> &touched, const std::vector<Revision> &revisions,
                      bool placesChanged, Report &report);
    // Whether a remote clock is further ahead of ours than a clock may be: its writes wait.
    bool isAhead(const Hlc &hlc);
    QString aheadWarning(const QString &device, const Hlc &hlc);
    void upload(Report &report);
    bool snapshotDue() const;
    bool stampedAhead(const OwnSnapshot &snapshot) const;
    void compact(Report &report);
    QString ownDir() const;

    Entity m_entity;
    LocalReplica &m_local;
    SyncStateStore &m_stateStore;
    SyncTransport &m_transport;
    QString m_machine;
    Progress m_progress;
    Limits m_limits;
    IdentitySource m_newIdentity = newIdentity;
    SyncState m_state;
    bool m_loaded = false;
    bool m_snapshotDue = false;
    Hlc m_seen; // newest remote clock merged in this cycle
    QMap<QString, std::int64_t> m_merged; // device → its lines merged into the shadow, during an import
    std::optional<ClockReading> m_clock; // taken once a run, and again when the clock was set
    bool m_checkOwnStamps = true;        // then: whether this device's own stamps are in its future
    // Devices whose changes wait here, far ahead of this clock (the first reading of each
    // episode, read again when it changes materially), and what device.json says of them.
    std::map<QString, ClockReport> m_reports;
    std::vector<ClockReport> m_published;
    bool m_reportsKnown = false;         // taken from our device.json once a run
    QHash<QString, DeviceInfo> m_peers;  // the other devices' device.json, as last read whole
    QHash<QString, Hlc> m_waiting;       // this cycle: device → its newest stamp that waits
    QSet<QString> m_readDevices;         // this cycle: devices whose files were all looked at
    qint64 m_forgotThrough = -1; // change-history token dropped through; -1 before the first time
    QHash<QString, bool> m_decisions; // device → apply (true) or refuse its held deletions
    QSet<QString> m_revive;           // records whose deletion the user refused: written alive again
    struct FailedFile
    {
        qint64 size = 0;
        std::int64_t at = 0; // wall clock of the failed read
        QString warning;     // empty for a file cut short, which is no fault
    };
    QHash<QString, FailedFile> m_failed; // remote path → how it failed, until its size changes
    int m_filesRead = 0;                 // in this cycle
    qint64 m_bytesRead = 0;
};

} // namespace kestrova::sync
