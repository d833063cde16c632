#include "model/sync/MemoryLocalReplica.h"

#include <QJsonDocument>

namespace kestrova::sync {

MemoryLocalReplica::MemoryLocalReplica(HybridLogicalClock::WallClock wallClock)
    : m_clock(std::move(wallClock))
{
}

SyncResult<LocalRead> MemoryLocalReplica::read(qint64 sinceToken)
{
    if (m_unreadable)
        return SyncError{QStringLiteral("The store could not be read.")};
    LocalRead read{{m_records.cbegin(), m_records.cend()}, m_token, {}};
    for (const auto &[token, id] : m_deletions) {
        if (token > sinceToken)
            read.deletedSince.insert(id);
    }
    return read;
}

SyncResult<std::optional<qint64>> MemoryLocalReplica::apply(const LocalPatch &patch, const QHash<QString, int> &ranks,
                                                          qint64 expectedToken)
{
    if (m_beforeApply)
        std::exchange(m_beforeApply, {})();
    if (m_token != expectedToken)
        return std::optional<qint64>();
    for (const LocalRecord &record : patch.upserts) {
        LocalRecord &target = m_records[record.id];
        target.id = record.id;
        target.fields = record.fields;
    }
    for (const QString &id : patch.removals)
        m_records.remove(id);
    for (auto it = ranks.cbegin(); it != ranks.cend(); ++it) {
        if (m_records.contains(it.key()))
            m_records[it.key()].rank = it.value();
    }
    return std::optional<qint64>(++m_token);
}

void MemoryLocalReplica::put(const LocalRecord &record)
{
    m_records.insert(record.id, record);
    ++m_token;
}

void MemoryLocalReplica::remove(const QString &id)
{
    if (m_records.remove(id) == 0)
        return;
    m_deletions.emplace_back(++m_token, id);
}

QString MemoryLocalReplica::canonicalDump() const
{
    QString dump;
    for (const LocalRecord &record : m_records) {
        dump += QStringLiteral("%1 %2 %3\n")
                    .arg(record.id)
                    .arg(record.rank)
                    .arg(QString::fromUtf8(QJsonDocument(record.fields).toJson(QJsonDocument::Compact)));
    }
    return dump;
}

} // namespace kestrova::sync
