#include "model/sync/SyncState.h"

namespace kestrova::sync {

SyncResult<std::optional<SyncState>> MemorySyncStateStore::load()
{
    return m_state;
}

SyncFailure MemorySyncStateStore::save(const SyncState &state, const QSet<QString> &, const std::vector<Revision> &revisions)
{
    if (m_failing)
        return SyncError{QStringLiteral("The sync state could not be saved.")};
    m_state = state;
    m_revisions.insert(m_revisions.end(), revisions.begin(), revisions.end());
    return std::nullopt;
}

} // namespace kestrova::sync
