#pragma once

#include "model/ChangeHistory.h"
#include "model/Entity.h"
#include "model/Sqlite.h"
#include "model/StoreError.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova {

// How a prepared store can be used: written, or only read (a file or folder the user may not
// write, a read-only disk, a full one), then `why` says so in a few words.
struct StoreAccess
{
    bool readOnly = false;
    QString why;
    bool unchanging = false; // read without its write-ahead log's shared memory (sqlite::Connection)
};

// One connection to one store file: the records of its entity, the change history and the
// schema version. Used by one thread only; its statements are prepared once and reused.
class StoreFile
{
public:
    static constexpr int schemaVersion = 3;

    using Access = StoreAccess;
    // The first open in the process: checks that an existing file is a store of ours that this
    // version understands, then creates it (mode 0600) with its schema or migrates it. A file
    // that fails the check is not written to at all, and neither is a store that can only be
    // read: it is checked and used as it is. Anything but regular files in the place of the
    // store's files (a pipe, a device) is refused without being opened.
    static Result<Access> prepare(const QString &path, Entity entity);
    // Further connections to a prepared file.
    static Result<std::unique_ptr<StoreFile>> open(const QString &path, Entity entity, const Access &access = {});

    struct Row
    {
        qint64 key = 0;
        QVariantList values; // one per attribute, in attribute order
    };
    struct Snapshot
    {
        QList<Row> rows;
        qint64 version = 0; // the history token the rows are current at
    };
    Result<Snapshot> loadAll();
    // The same, one row at a time, for a reader that keeps what it makes of each row rather
    // than the rows: a whole library's rows held at once leave the heap full of small holes
    // when they go. Returns the history token the rows are current at.
    Result<qint64> loadAll(const std::function<void(Row &&row)> &take);
    Result<qint64> count();

    // Writing: begin(), then any number of the calls below, then commit through the transaction.
    struct Stamp
    {
        qint64 clock = 0;
        QByteArray device; // UTF-8
    };
    Result<std::unique_ptr<sqlite::Transaction>> begin();
    Result<qint64> insert(const QVariantList &values, const Stamp &stamp); // the new row's key
    SaveError update(qint64 key, const QVariant &id, int attribute, const QVariant &value, const Stamp &stamp);
    SaveError remove(qint64 key, const QVariant &id, const Stamp &stamp);
    // New values of the entity's rank attribute for many rows at once. The history
    // gets one entry for the whole renumbering (key 0, no id): ranks are derived, so followers
    // need to know that they moved, not which ones (they read them from the records).
    struct Rank
    {
        qint64 key = 0;
        int value = 0;
    };
    SaveError updateRanks(QList<Rank> ranks, const Stamp &stamp);

    // What changed after the token, read in one snapshot: the history entries, the rows they
    // inserted or updated as they are now (rows deleted since are not there), and every rank
    // when a renumbering came. Fails when the history after the token is no longer kept, or
    // holds more than `limit` entries (then reading everything is as cheap).
    struct Changes
    {
        QList<HistoryEntry> entries;
        QList<Row> rows;
        QList<Rank> ranks; // empty unless a renumbering came
        qint64 version = 0; // the history token all of it is current at
    };
    Result<Changes> loadChangesSince(qint64 token, int limit);
    // The newest history token (after a write: the token of its last entry).
    Result<qint64> lastToken();
    // The newest clock recorded in the history, to keep the clock monotonic across runs.
    Result<qint64> lastClock();

    // The trash of the snippet store: every record deleted in the last 30 days, by any
    // connection, newest deletion first. A deletion copies the record there in its own
    // transaction; an insert of the same id takes it out again. Other stores keep none.
    static constexpr qint64 trashKeptMs = 30LL * 24 * 60 * 60 * 1000;
    struct Trashed
    {
        QDateTime deletedAt;
        QVariantList values; // one per attribute, in attribute order, the rank as it was
    };
    Result<QList<Trashed>> loadTrash();

    Result<QList<HistoryEntry>> changesSince(qint64 token, int limit);
    // Drops history entries up to and including the token (once a mirror has exported them).
    // The newest entry is always kept, so tokens are never handed out twice.
    SaveError forgetChangesThrough(qint64 token);
    // Of the entries after the token, keeps the first and the newest of each record, the newest
    // of each of its fields, insertion and deletion (and of the renumberings), and none of a
    // record that was added and removed again after it: a mirror that comes back later reads
    // of them only the clock of the last change of what it knew or what is still there.
    SaveError forgetOverwrittenChangesAfter(qint64 token);

    Entity entity() const { return m_entity; }
    sqlite::Connection &connection() { return *m_connection; }

private:
    StoreFile(std::unique_ptr<sqlite::Connection> connection, Entity entity);

    // Below this many rows a statement per row is cheaper than a pass over the key range.
    static constexpr qsizetype rowByRowRanks = 64;
    // A rank as its table keeps it: the rank less the table's shift.
    struct StoredRank
    {
        qint64 key = 0;
        qint64 value = 0;
    };
    // For a renumbering of many rows: the new shift, and the rows whose stored rank changes.
    SaveError planRanks(QList<Rank> &ranks, qint64 shift, std::vector<StoredRank> &stored, qint64 &newShift);
    // Both return how many rows changed.
    Result<qint64> updateRanksByRow(const std::vector<StoredRank> &ranks);
    Result<qint64> updateRanksInOnePass(const std::vector<StoredRank> &ranks, qint64 first, qint64 span);
    std::optional<qint64> newRank(qint64 key) const;

    // With a shift, the rank column is read as stored and the shift added.
    Row readRow(const sqlite::Statement &statement, std::optional<qint64> rankShift = std::nullopt) const;
    Result<qint64> rankShift();
    // The one integer a cached statement gives.
    Result<qint64> cachedInteger(const char *sql);
    SaveError readRows(const QSet<qint64> &keys, QList<Row> &rows);
    SaveError readRanks(QList<Rank> &ranks);
    SaveError moveToTrash(qint64 key);
    SaveError takeFromTrash(const QVariant &id);
    SaveError appendHistory(qint64 key, const QVariant &id, HistoryEntry::Kind kind, int attribute, const Stamp &stamp);

    std::unique_ptr<sqlite::Connection> m_connection;
    Entity m_entity;
    QByteArray m_entityName;
    qint64 m_writeShift = 0; // the rank table's shift in the transaction begin() opened
    // What newRank() answers while updateRanksInOnePass runs: the rank of key first + i at i.
    static constexpr qint64 noRank = std::numeric_limits<qint64>::min();
    struct NewRanks
    {
        qint64 first = 0;
        std::vector<qint64> values;
    } m_newRanks;
};

} // namespace kestrova
