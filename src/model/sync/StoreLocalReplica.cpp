#include "model/sync/StoreLocalReplica.h"

#include "model/ObjectContext.h"

#include <QDateTime>
#include <QUuid>

#include <chrono>

namespace kestrova::sync {

namespace {

constexpr int historyBatch = 10000;

QJsonValue toJson(AttributeType type, const QVariant &value)
{
    if (value.isNull())
        return type == AttributeType::Boolean ? QJsonValue(false) : QJsonValue();
    switch (type) {
    case AttributeType::Boolean: return value.toBool();
    case AttributeType::Date: return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    default: return value.toString();
    }
}

QVariant fromJson(AttributeType type, const QJsonValue &value)
{
    if (type == AttributeType::Boolean)
        return value.toBool();
    if (value.isNull() || value.isUndefined())
        return {};
    if (type == AttributeType::Date)
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return value.toString();
}

QString idText(const QVariant &id)
{
    return id.isNull() ? QString() : id.toUuid().toString(QUuid::WithoutBraces);
}

SyncError failed(const StoreError &error)
{
    return SyncError{error.message};
}

void noteEntry(const HistoryEntry &entry, LocalRead &read)
{
    const Hlc clock = Hlc::fromPacked(entry.clock);
    if (entry.key == 0) {
        read.clocks.renumbered = std::max(read.clocks.renumbered, clock);
        return;
    }
    if (!entry.id)
        return;
    const QString id = entry.id->toString(QUuid::WithoutBraces);
    if (entry.kind == HistoryEntry::Kind::Deleted)
        read.deletedSince.insert(id);
    if (entry.kind != HistoryEntry::Kind::Updated || !entry.attribute) {
        read.clocks.note(id, QString(), clock);
        return;
    }
    const QString field = *entry.attribute == rankAttribute(entry.entity)
                              ? placeField(entry.entity)
                              : QString::fromLatin1(attributeInfo(entry.entity, *entry.attribute).name);
    read.clocks.note(id, field, clock);
}

} // namespace

StoreLocalReplica::StoreLocalReplica(PersistenceController &controller, Entity entity)
    : m_controller(controller)
    , m_entity(entity)
{
}

SyncResult<StoreFile *> StoreLocalReplica::file()
{
    if (m_file)
        return m_file.get();
    if (auto error = m_controller.loadError(m_entity))
        return failed(*error);
    auto opened = m_controller.openStore(m_entity);
    if (!opened)
        return failed(opened.error());
    m_file = std::move(opened).value();
    return m_file.get();
}

SyncResult<sqlite::Connection *> StoreLocalReplica::connection()
{
    auto storeFile = file();
    if (!storeFile)
        return storeFile.error();
    return &storeFile.value()->connection();
}

SyncResult<bool> StoreLocalReplica::changedSince(qint64 token)
{
    auto last = lastToken();
    if (!last)
        return last.error();
    return last.value() != token;
}

SyncResult<qint64> StoreLocalReplica::lastToken()
{
    auto storeFile = file();
    if (!storeFile)
        return storeFile.error();
    auto last = storeFile.value()->lastToken();
    if (!last)
        return failed(last.error());
    return last.value();
}

SyncResult<LocalRead> StoreLocalReplica::read(qint64 sinceToken)
{
    auto storeFile = file();
    if (!storeFile)
        return storeFile.error();
    auto snapshot = storeFile.value()->loadAll();
    if (!snapshot)
        return failed(snapshot.error());
    LocalRead read;
    read.token = snapshot.value().version;
    for (qint64 token = sinceToken; token < read.token;) {
        auto entries = storeFile.value()->changesSince(token, historyBatch);
        if (!entries)
            return failed(entries.error());
        if (entries.value().isEmpty())
            break;
        for (const HistoryEntry &entry : std::as_const(entries.value())) {
            if (entry.token <= read.token)
                noteEntry(entry, read);
        }
        token = entries.value().constLast().token;
    }
    std::vector<std::pair<int, AttributeType>> attributes; // in the order of plainFieldsObject's keys
    for (const QString &field : plainFieldsObject(m_entity).keys) {
        const int attribute = *attributeNamed(m_entity, field);
        attributes.emplace_back(attribute, attributeInfo(m_entity, attribute).type);
    }
    const int rank = rankAttribute(m_entity);
    read.records.reserve(static_cast<size_t>(snapshot.value().rows.size()));
    for (const StoreFile::Row &row : std::as_const(snapshot.value().rows)) {
        QString id = idText(row.values.value(0));
        if (id.isEmpty())
            continue; // a record without an id can't be named on another device
        read.records.push_back({std::move(id), filledPlainFields(m_entity, [&](qsizetype index) {
                                    const auto &[attribute, type] = attributes[size_t(index)];
                                    return toJson(type, row.values.value(attribute));
                                }), row.values.value(rank).toInt()});
    }
    return read;
}

SyncResult<std::optional<qint64>> StoreLocalReplica::apply(const LocalPatch &patch, const QHash<QString, int> &ranks,
                                                         qint64 expectedToken)
{
    std::unique_ptr<ObjectContext> context = m_controller.newBackgroundContext();
    auto fetched = context->fetch(m_entity);
    if (!fetched)
        return failed(fetched.error());
    QHash<QString, RecordPtr> byId;
    for (const RecordPtr &record : std::as_const(fetched.value()))
        byId.insert(idText(record->value(0)), record);
    for (const LocalRecord &upsert : patch.upserts) {
        const QUuid id = QUuid::fromString(upsert.id);
        if (id.isNull())
            continue; // not an id any of our devices writes
        RecordPtr &record = byId[upsert.id];
        if (!record) {
            record = context->insert(m_entity);
            record->setValue(0, id);
        }
        for (auto it = upsert.fields.begin(); it != upsert.fields.end(); ++it) {
            const int attribute = *attributeNamed(m_entity, it.key());
            record->setValue(attribute, fromJson(attributeInfo(m_entity, attribute).type, it.value()));
        }
    }
    for (const QString &id : patch.removals) {
        if (RecordPtr record = byId.take(id))
            context->remove(record);
    }
    const int rank = rankAttribute(m_entity);
    for (auto it = ranks.cbegin(); it != ranks.cend(); ++it) {
        if (const RecordPtr record = byId.value(it.key()))
            record->setValue(rank, it.value());
    }
    auto saved = context->saveIfUnchangedSince(m_entity, expectedToken);
    if (!saved)
        return failed(saved.error());
    if (!saved.value())
        return std::optional<qint64>();
    // Our save is the run of entries after expectedToken stamped with one clock; a save that
    // came right after ours is not ours to skip.
    auto entries = file().value()->changesSince(expectedToken, historyBatch);
    if (!entries)
        return failed(entries.error());
    qint64 token = expectedToken;
    for (const HistoryEntry &entry : std::as_const(entries.value())) {
        if (entry.clock != entries.value().constFirst().clock)
            break;
        token = entry.token;
    }
    return std::optional<qint64>(token);
}

std::int64_t StoreLocalReplica::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Hlc StoreLocalReplica::now()
{
    return Hlc::fromPacked(m_controller.clock().tick());
}

void StoreLocalReplica::observe(const Hlc &remote)
{
    m_controller.clock().observe(remote.packed());
}

void StoreLocalReplica::forgetChangesThrough(qint64 token)
{
    // Only a smaller file is at stake: a failure leaves the entries for the next time.
    if (auto storeFile = file())
        (void)storeFile.value()->forgetChangesThrough(token);
}

void StoreLocalReplica::forgetOverwrittenChangesAfter(qint64 token)
{
    if (auto storeFile = file())
        (void)storeFile.value()->forgetOverwrittenChangesAfter(token);
}

} // namespace kestrova::sync
