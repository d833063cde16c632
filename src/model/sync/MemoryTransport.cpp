#include "model/sync/MemoryTransport.h"

#include <QSet>

namespace kestrova::sync {

SyncResult<std::vector<RemoteEntry>> MemoryTransport::list(const QString &dir)
{
    if (m_fault) {
        if (auto failure = m_fault())
            return *failure;
    }
    const QString prefix = dir.isEmpty() ? QString() : dir + QLatin1Char('/');
    std::vector<RemoteEntry> entries;
    QSet<QString> folders;
    for (auto it = m_files.lowerBound(prefix); it != m_files.end() && it.key().startsWith(prefix); ++it) {
        const QString rest = it.key().mid(prefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0)
            entries.push_back({rest, it.value().size(), false, m_modified.value(it.key())});
        else
            folders.insert(rest.left(slash));
    }
    for (const QString &folder : folders)
        entries.push_back({folder, 0, true});
    return entries;
}

SyncResult<QByteArray> MemoryTransport::read(const QString &path, qint64 offset, qint64 maxBytes)
{
    if (m_fault) {
        if (auto failure = m_fault())
            return *failure;
    }
    const auto found = m_files.constFind(path);
    if (found == m_files.cend())
        return SyncError{QStringLiteral("%1 does not exist").arg(path)};
    return found.value().mid(offset, maxBytes);
}

SyncFailure MemoryTransport::write(const QString &path, const QByteArray &data)
{
    if (m_fault) {
        if (auto failure = m_fault())
            return failure;
    }
    m_files.insert(path, data);
    if (m_clock)
        m_modified.insert(path, m_clock());
    return std::nullopt;
}

SyncFailure MemoryTransport::remove(const QString &path)
{
    if (m_fault) {
        if (auto failure = m_fault())
            return failure;
    }
    m_files.remove(path);
    return std::nullopt;
}

} // namespace kestrova::sync
