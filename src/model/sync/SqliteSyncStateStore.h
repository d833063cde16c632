#pragma once

#include "model/Sqlite.h"
#include "model/sync/SyncState.h"

#include <QJsonObject>

#include <map>

namespace kestrova::sync {

// Keeps a container's SyncState in tables of its own store file ("sync_meta": a row for the
// state itself and one per other device; "sync_outbox", "sync_records" and "revisions"), so the
// mirror's memory goes wherever the store goes: a store file that is replaced starts its mirror
// afresh instead of taking the new file's emptiness for deletions. A save writes only the rows
// that changed. Used on the mirror's thread only.
class SqliteSyncStateStore final : public SyncStateStore
{
public:
    explicit SqliteSyncStateStore(sqlite::Connection &connection);

    SyncResult<std::optional<SyncState>> load() override;
    SyncFailure save(const SyncState &state, const QSet<QString> &dirtyIds, const std::vector<Revision> &revisions) override;

    // The change-history token the saved state has taken in; nullopt inside when nothing was saved.
    SyncResult<std::optional<qint64>> exportedToken();

    // The kept losing contents, newest first.
    SyncResult<std::vector<Revision>> revisions();

private:
    SyncFailure ensureTables();
    // Files of earlier versions lack a column: add it, empty.
    SyncFailure addColumnIfMissing(const char *hasColumn, const char *addColumn);
    // The state object kept in sync_meta; absent before the first save.
    SyncResult<std::optional<QJsonObject>> storedState();
    SyncFailure loadDevices(SyncState &state);
    SyncFailure loadOutbox(SyncState &state);
    SyncFailure loadRecords(SyncState &state);
    SyncFailure saveMeta(const QString &key, const QByteArray &value);
    SyncFailure saveDevices(const std::map<QString, QByteArray> &devices);
    SyncFailure saveOutbox(const SyncState &state, const std::map<std::int64_t, size_t> &outbox);
    SyncFailure saveRecords(const SyncState &state, const QSet<QString> &written);
    SyncFailure saveRevisions(const std::vector<Revision> &revisions);

    sqlite::Connection &m_connection;
    bool m_ready = false;
    // What the tables hold since the last load or save, so that a save writes only what changed.
    QByteArray m_savedMeta; // the state's own row; empty when it must be written whatever changed
    QByteArray m_savedTombstones; // the row of what tombstones were dropped
    std::map<QString, QByteArray> m_savedDevices; // device → its row
    std::map<std::int64_t, size_t> m_savedOutbox; // seq → hash of its segment and line
    bool m_outboxKnown = false;
    QSet<QString> m_rewrite; // rows to write again whatever the next save changes
};

} // namespace kestrova::sync
