#pragma once

#include "model/PersistenceController.h"
#include "model/StoreFile.h"
#include "model/sync/LocalReplica.h"

#include <memory>

namespace kestrova::sync {

// One store file of the persistence controller as the mirror sees it. Reads go straight to the
// file (records and history token in one read transaction); merged changes are saved through a
// fresh background context, so the view context and its live queries follow at once. Used on
// the mirror's thread only.
class StoreLocalReplica final : public LocalReplica
{
public:
    StoreLocalReplica(PersistenceController &controller, Entity entity);

    SyncResult<LocalRead> read(qint64 sinceToken) override;
    SyncResult<std::optional<qint64>> apply(const LocalPatch &patch, const QHash<QString, int> &ranks,
                                           qint64 expectedToken) override;
    Hlc now() override;
    void observe(const Hlc &remote) override;
    std::int64_t wallMs() override { return m_controller.clock().wallMilliseconds(); }
    std::int64_t steadyMs() override;
    void forgetChangesThrough(qint64 token) override;

    // The store file's own connection, where the mirror keeps its state.
    SyncResult<sqlite::Connection *> connection();
    // Whether anything was saved after the token (cheap: one indexed query).
    SyncResult<bool> changedSince(qint64 token);
    // The newest change-history token.
    SyncResult<qint64> lastToken();
    // See StoreFile::forgetOverwrittenChangesAfter.
    void forgetOverwrittenChangesAfter(qint64 token);

private:
    SyncResult<StoreFile *> file();

    PersistenceController &m_controller;
    Entity m_entity;
    std::unique_ptr<StoreFile> m_file;
};

} // namespace kestrova::sync
