#pragma once

#include "model/sync/Hlc.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrova::sync {

// <target>/<container>/devices/<deviceId>/{device.json, seg-<first seq>.jsonl, snap-<hlc>.jsonl.gz}
// A device writes only below its own folder, so no file ever has two writers.
namespace layout {

constexpr int formatVersion = 1;
constexpr qsizetype maxSegmentBytes = 256 * 1024;
// A snapshot is written when the segments since the last one are more than this many files,
// hold this many bytes or as many as the last snapshot, or are this old.
constexpr int maxSealedSegments = 100;
constexpr qint64 snapshotAfterBytes = 256 * 1024;
constexpr qint64 snapshotAfterMs = qint64(24) * 3600 * 1000;
constexpr int keptSnapshots = 2;
// A tombstone (the id and time of a deletion) is kept this long, locally and in snapshots: a
// laptop left in a drawer for a month still learns of each deletion one by one. After that, a
// device that was away longer learns it from a snapshot that has seen the record and lacks it.
constexpr qint64 tombstoneHorizonMs = qint64(30) * 24 * 3600 * 1000;
// Largest remote file we read whole (segments are far smaller; a bigger one is not ours).
constexpr qsizetype maxRemoteFileBytes = 64 * 1024 * 1024;
// Largest device.json we read, and the most clock reports we take from one.
constexpr qsizetype maxDeviceFileBytes = 64 * 1024;
constexpr int maxClockReports = 64;

QString devicesDir(const QString &container);
QString deviceDir(const QString &container, const QString &device);
QString segmentName(std::int64_t firstSeq);
QString snapshotName(const Hlc &hlc);
inline constexpr const char *deviceFileName = "device.json";

// Device folder names are upper-case UUIDs; anything else (a stray folder, "..") is not ours.
bool isDeviceId(const QString &name);
std::optional<std::int64_t> segmentFirstSeq(const QString &name);
std::optional<Hlc> snapshotClock(const QString &name);
// Temporary name for an atomic replace: ".<name>.<random>.part", ignored by every reader.
inline QString temporaryName(const QString &name)
{
    return QStringLiteral(".%1.%2.part").arg(name).arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}
// Whether the name is one temporaryName() makes (and nothing a person would name a file).
bool isTemporaryName(const QString &name);

} // namespace layout

// What a device saw of another device's clock: a change of that device stamped `stamp` was
// `aheadMs` ahead of this device's clock when it was read. Stamps are never later than their
// writer's clock (but for the lead a clock may take from others) and delivery only adds
// delay, so the other clock was at least that far ahead.
struct ClockReport
{
    QString device;
    std::int64_t aheadMs = 0;
    Hlc stamp;

    bool operator==(const ClockReport &) const = default;
};

// device.json: which format the folder is written in, whose it is, a random nonce that tells
// two profiles claiming the same device id apart, and the devices whose changes wait here
// because their clocks run far ahead of this one.
struct DeviceInfo
{
    int format = layout::formatVersion;
    QString device;
    QString nonce;
    std::vector<ClockReport> clocksAhead = {};

    bool operator==(const DeviceInfo &) const = default;
};

QByteArray encodeDeviceInfo(const DeviceInfo &info);
std::optional<DeviceInfo> decodeDeviceInfo(const QByteArray &data);

// This profile's sync identity as kept in the local store.
struct LocalIdentity
{
    QString device;
    QString nonce;
    QString machine;          // where the profile lives: machine id and data folder
    std::int64_t nextSeq = 1; // the next sequence number this device will export
};

LocalIdentity newIdentity(const QString &machine);

// A profile copied to another machine or folder, or a remote folder that another profile has
// been writing under our id, means that two profiles share one id: take a new one.
bool needsNewIdentity(const LocalIdentity &local, const QString &machine, const std::optional<DeviceInfo> &remote,
                      std::int64_t remoteHighestSeq);

// The segment a new line of `lineBytes` goes to, given the active segment (first seq, size).
struct ActiveSegment
{
    std::int64_t firstSeq = 1;
    qsizetype size = 0;
};
// Whether the active segment is sealed before appending a line (a lone oversized line still
// gets a segment of its own).
bool sealsBefore(const ActiveSegment &active, qsizetype lineBytes, qsizetype limit = layout::maxSegmentBytes);

// A device's own files, as compaction sees them.
struct OwnSnapshot
{
    QString name;
    std::int64_t seq = 0;
    qint64 bytes = 0;
};
struct CompactionPlan
{
    std::vector<std::int64_t> deleteSegments; // first seqs
    std::vector<QString> deleteSnapshots;
};
// After writing a new snapshot: keep the newest two, and delete only the segments that the
// older kept one covers, so that a corrupt newest snapshot still leaves a complete history.
// `sealed` are the first seqs of the sealed segments in ascending order, `active` the first
// seq of the active one; `snapshots` ascending by clock.
CompactionPlan planCompaction(const std::vector<std::int64_t> &sealed, std::int64_t active,
                              const std::vector<OwnSnapshot> &snapshots);

} // namespace kestrova::sync
