#pragma once

#include "model/sync/SyncTransport.h"

#include <functional>

namespace kestrova::sync {

// A target that is a folder on this machine (kept in sync elsewhere by a file-sync engine or a
// network share). A write goes to ".<name>.<random>.part", is flushed to disk, renamed over the
// name and the folder flushed, so a reader or a crash sees the old file or the new one whole.
class FolderTransport final : public SyncTransport
{
public:
    enum class Step { WriteTemporary, SyncTemporary, Rename, SyncFolder };

    explicit FolderTransport(QString root);

    SyncResult<std::vector<RemoteEntry>> list(const QString &dir) override;
    SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override;
    SyncFailure write(const QString &path, const QByteArray &data) override;
    SyncFailure remove(const QString &path) override;

    // Tests: fail the write at a step, as a crash or a full disk would.
    void setFault(std::function<bool(Step)> fault) { m_fault = std::move(fault); }
    QString root() const { return m_root; }

private:
    QString absolute(const QString &path) const;
    bool faultAt(Step step) const { return m_fault && m_fault(step); }

    QString m_root;
    std::function<bool(Step)> m_fault;
};

} // namespace kestrova::sync
