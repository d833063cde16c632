#pragma once

#include "model/sync/ReplicaState.h"
#include "model/sync/TombstoneHorizon.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrova::sync {

// A device's full synced state at one moment, with every field's stamp, covering its own
// lines up to `seq`, and what it says of the tombstones it dropped (null in files of earlier
// versions: nothing dropped). Stored gzip-compressed as checksummed lines: a header, one line
// per record, and an end line with the record count, so that a cut-short file is refused whole.
struct Snapshot
{
    QString device;
    std::int64_t seq = 0;
    Hlc hlc;
    ReplicaState state;
    TombstoneHorizon horizon;
};

// Largest decompressed snapshot we accept: far beyond any real library, small enough that a
// hostile file can't exhaust memory.
constexpr qsizetype maxSnapshotBytes = 512 * 1024 * 1024;

QByteArray encodeSnapshot(const Snapshot &snapshot);
// nullopt unless the file is a whole, well-formed snapshot written by `device`.
std::optional<Snapshot> decodeSnapshot(const QByteArray &compressed, const QString &device);

QByteArray gzipCompress(const QByteArray &data);
std::optional<QByteArray> gzipDecompress(const QByteArray &data, qsizetype limit);

} // namespace kestrova::sync
