#pragma once

#include "model/Sqlite.h"
#include "model/sync/SyncState.h"

#include <QJsonObject>

#include <map>

namespace kestrova::sync {

// Keeps a container's SyncState in tables of its own store file ("sync_meta", "sync_outbox",
// "sync_records" and "revisions"), so the mirror's memory goes wherever the store goes: a store
// file that is replaced starts its mirror afresh instead of taking the new file's emptiness for
// deletions. Used on the mirror's thread only.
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
    // The state object kept in sync_meta; absent before the first save.
    SyncResult<std::optional<QJsonObject>> storedState();
    SyncFailure saveOutbox(const SyncState &state, const std::map<std::int64_t, size_t> &outbox);

    sqlite::Connection &m_connection;
    bool m_ready = false;
    // What the tables hold since the last load or save, so that a save writes only what changed.
    QByteArray m_savedMeta;
    std::map<std::int64_t, size_t> m_savedOutbox; // seq → hash of its segment and line
    bool m_outboxKnown = false;
    QSet<QString> m_rewrite; // rows to write again whatever the next save changes
};

} // namespace kestrova::sync
