#pragma once

#include "model/sync/Hlc.h"
#include "model/sync/SyncEntity.h"
#include "model/sync/SyncTransport.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace kestrova::sync {

// The local records of one entity at one point of the local change history.
struct LocalRead
{
    std::vector<LocalRecord> records;
    qint64 token = 0;            // history token the records are current at
    QSet<QString> deletedSince;  // ids the history saw deleted after the token asked about
    SaveClocks clocks;           // when the changes after that token were saved
};

// The local store of one entity as the mirror sees it.
class LocalReplica
{
public:
    virtual ~LocalReplica() = default;

    // Every record, and the ids deleted after sinceToken. An error, never an empty list, when
    // the store can't be read: an empty read would look like the user deleted everything.
    virtual SyncResult<LocalRead> read(qint64 sinceToken) = 0;
    // Writes the merged records and the new ranks in one transaction, without counting them as
    // local edits, unless the store changed after expectedToken (the user saved meanwhile:
    // nothing is written and nullopt comes back). The new history token on success.
    virtual SyncResult<std::optional<qint64>> apply(const LocalPatch &patch, const QHash<QString, int> &ranks,
                                                   qint64 expectedToken) = 0;

    // The clock local saves are stamped with.
    virtual Hlc now() = 0;
    virtual void observe(const Hlc &remote) = 0;
    // This machine's wall clock, in milliseconds since the epoch.
    virtual std::int64_t wallMs() = 0;
    // A clock that nobody sets (milliseconds from any start): where it and the wall clock part,
    // the wall clock was set (or the computer slept).
    virtual std::int64_t steadyMs() = 0;
    // The change history up to the token is no longer needed (its changes are exported).
    virtual void forgetChangesThrough(qint64 token) = 0;
};

} // namespace kestrova::sync
