#pragma once

#include "model/sync/SyncTransport.h"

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

private:
    Files m_files;
    std::function<SyncFailure()> m_fault;
};

} // namespace kestrova::sync
