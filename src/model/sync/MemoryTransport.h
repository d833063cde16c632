#pragma once

#include "model/sync/SyncTransport.h"

#include <QHash>
#include <QMap>

#include <functional>

namespace kestrova::sync {

// A target held in memory: a map from path to contents. Tests share one between devices, or
// give each device its own and copy files between them as a file-sync engine would.
class MemoryTransport final : public SyncTransport
{
public:
    using Files = QMap<QString, QByteArray>;

    SyncResult<std::vector<RemoteEntry>> list(const QString &dir) override;
    SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override;
    SyncFailure write(const QString &path, const QByteArray &data) override;
    SyncFailure remove(const QString &path) override;

    Files &files() { return m_files; }
    const Files &files() const { return m_files; }
    // When set and returning an error, every call fails with it (an unreachable target).
    void setFault(std::function<SyncFailure()> fault) { m_fault = std::move(fault); }
    // When set, each write is dated by this clock (milliseconds), as a server dates files.
    void setClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

private:
    Files m_files;
    std::function<SyncFailure()> m_fault;
    std::function<std::int64_t()> m_clock;
    QHash<QString, std::int64_t> m_modified;
};

} // namespace kestrova::sync
