#include "model/sync/MemoryLocalReplica.h"

#include <QJsonDocument>

namespace kestrova::sync {

namespace {
const QString rankChange = QStringLiteral("#rank");
}

MemoryLocalReplica::MemoryLocalReplica(HybridLogicalClock::WallClock wallClock, std::function<qint64()> steadyClock)
    : m_clock(std::move(wallClock))
    , m_steadyClock(std::move(steadyClock))
{
}

SyncResult<LocalRead> MemoryLocalReplica::read(qint64 sinceToken)
{
    if (m_unreadable)
        return SyncError{QStringLiteral("The store could not be read.")};
    LocalRead read{{m_records.cbegin(), m_records.cend()}, m_token, {}, {}};
    for (const Change &change : m_history) {
        if (change.token <= sinceToken)
            continue;
        if (change.deleted)
            read.deletedSince.insert(change.id);
        if (change.field == rankChange)
            read.clocks.renumbered = std::max(read.clocks.renumbered, change.clock); // as the store notes it
        else
            read.clocks.note(change.id, change.field, change.clock);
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

void MemoryLocalReplica::forgetChangesThrough(qint64 token)
{
    std::erase_if(m_history, [&](const Change &change) { return change.token <= token; });
}

Hlc MemoryLocalReplica::put(const LocalRecord &record)
{
    const Hlc clock = now();
    ++m_token;
    const auto known = m_records.constFind(record.id);
    if (known == m_records.cend()) {
        m_history.push_back({m_token, record.id, QString(), clock, false});
    } else {
        for (auto it = record.fields.begin(); it != record.fields.end(); ++it) {
            if (known->fields.value(it.key()) != it.value())
                m_history.push_back({m_token, record.id, it.key(), clock, false});
        }
        if (known->rank != record.rank)
            m_history.push_back({m_token, record.id, rankChange, clock, false});
    }
    m_records.insert(record.id, record);
    return clock;
}

Hlc MemoryLocalReplica::remove(const QString &id)
{
    if (m_records.remove(id) == 0)
        return {};
    const Hlc clock = now();
    m_history.push_back({++m_token, id, QString(), clock, true});
    return clock;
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
