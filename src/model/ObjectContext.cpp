#include "model/ObjectContext.h"

#include "model/PersistenceController.h"
#include "model/RecordValues.h"
#include "model/SortOrder.h"
#include "model/StoreFile.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace kestrova {

namespace {

RecordPtr makeRecord(Entity entity)
{
    if (entity == Entity::Snippet)
        return std::make_shared<Snippet>();
    return std::make_shared<Clip>();
}

template <typename T>
QList<std::shared_ptr<T>> downcast(const QList<RecordPtr> &records)
{
    QList<std::shared_ptr<T>> result;
    result.reserve(records.size());
    for (const RecordPtr &record : records)
        result.append(std::static_pointer_cast<T>(record));
    return result;
}

QVariantList valuesOf(const Record &record)
{
    QVariantList values;
    for (int a = 0; a < attributeCount(record.entity()); ++a)
        values.append(record.value(a));
    return values;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && a == b;
}

} // namespace

ObjectContext::ObjectContext(PersistenceController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
}

ObjectContext::~ObjectContext()
{
    for (EntityState &entityState : m_states) {
        for (const RecordPtr &record : std::as_const(entityState.byKey))
            record->m_context = nullptr;
        for (const RecordPtr &record : std::as_const(entityState.inserted))
            record->m_context = nullptr;
    }
}

void ObjectContext::releaseMemory()
{
    for (EntityState &entityState : m_states) {
        if (entityState.file)
            entityState.file->connection().releaseMemory();
    }
}

SnippetPtr ObjectContext::insertSnippet()
{
    return std::static_pointer_cast<Snippet>(insert(Entity::Snippet));
}

ClipPtr ObjectContext::insertClip()
{
    return std::static_pointer_cast<Clip>(insert(Entity::Clip));
}

RecordPtr ObjectContext::insert(Entity entity)
{
    RecordPtr record = adopt(entity, makeRecord(entity));
    record->m_inserted = true;
    state(entity).inserted.insert(record.get(), record);
    emit objectsChanged(entity);
    return record;
}

RecordPtr ObjectContext::adopt(Entity entity, RecordPtr record)
{
    record->m_context = this;
    record->m_serial = m_nextSerial++;
    state(entity).sorted.clear();
    return record;
}

Record *ObjectContext::stored(Entity entity, qint64 key) const
{
    const auto &byKey = state(entity).byKey;
    const auto found = byKey.constFind(key);
    return found == byKey.cend() ? nullptr : found.value().get();
}

void ObjectContext::remove(const RecordPtr &record)
{
    if (!record || record->m_context != this || record->m_deleted)
        return;
    EntityState &entityState = state(record->entity());
    entityState.sorted.clear();
    entityState.changed.remove(record.get());
    record->m_deleted = true;
    if (record->m_inserted) {
        record->m_context = nullptr; // never stored: nothing to write
        entityState.inserted.remove(record.get());
    } else {
        entityState.removed.insert(record.get());
    }
    emit objectsChanged(record->entity());
}

namespace {

struct SortKey
{
    int rank;
    std::optional<QUuid> id;
    quint64 serial;
};

SortKey sortKey(Entity entity, const Record &record, quint64 serial)
{
    if (entity == Entity::Snippet) {
        const auto &snippet = static_cast<const Snippet &>(record);
        return {snippet.orderValue(), snippet.id(), serial};
    }
    const auto &clip = static_cast<const Clip &>(record);
    return {clip.positionValue(), clip.id(), serial};
}

// The entity's sort order; records equal in it come in the order they entered the context.
bool operator<(const SortKey &a, const SortKey &b)
{
    if (rankLess(a.rank, a.id, b.rank, b.id))
        return true;
    return !rankLess(b.rank, b.id, a.rank, a.id) && a.serial < b.serial;
}

// Sorts a list that was sorted before a few records changed rank (a move, a recording) in
// about one pass; gives up, leaving the list unsorted, after a few passes' worth of moves.
template <typename KeyOf>
bool resortNearlySorted(QList<RecordPtr> &records, const KeyOf &keyOf)
{
    qsizetype budget = 4 * records.size() + 64;
    for (qsizetype i = 1; i < records.size(); ++i) {
        // Read through at(): the list is shared with every live query, and a write access would
        // copy it at every fetch, moved or not.
        const SortKey key = keyOf(*records.at(i));
        qsizetype j = i;
        while (j > 0 && key < keyOf(*records.at(j - 1))) {
            if (--budget < 0)
                return false;
            --j;
        }
        if (j != i)
            records.move(i, j);
    }
    return true;
}

} // namespace

Result<QList<RecordPtr>> ObjectContext::fetch(Entity entity)
{
    if (auto error = load(entity))
        return *error;
    EntityState &entityState = state(entity);
    const auto keyOf = [entity](const Record &record) { return sortKey(entity, record, record.m_serial); };
    // The same records as at the last fetch, some ranks changed: their last order is nearly right.
    if (!entityState.sorted.isEmpty() && resortNearlySorted(entityState.sorted, keyOf))
        return entityState.sorted;
    // The sort compares keys taken out once, not the records: they lie all over the heap.
    std::vector<std::pair<SortKey, const RecordPtr *>> keys;
    keys.reserve(std::size_t(entityState.byKey.size() - entityState.removed.size() + entityState.inserted.size()));
    for (const RecordPtr &record : std::as_const(entityState.byKey)) {
        if (!record->m_deleted)
            keys.push_back({keyOf(*record), &record});
    }
    for (const RecordPtr &record : std::as_const(entityState.inserted))
        keys.push_back({keyOf(*record), &record});
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<RecordPtr> records;
    records.reserve(qsizetype(keys.size()));
    for (const auto &key : keys)
        records.append(*key.second);
    entityState.sorted = records;
    return records;
}

Result<QList<SnippetPtr>> ObjectContext::fetchSnippets()
{
    auto records = fetch(Entity::Snippet);
    if (!records)
        return records.error();
    return downcast<Snippet>(records.value());
}

Result<QList<ClipPtr>> ObjectContext::fetchClips()
{
    auto records = fetch(Entity::Clip);
    if (!records)
        return records.error();
    return downcast<Clip>(records.value());
}

Result<QList<RecordPtr>> ObjectContext::fetch(const QString &name)
{
    const auto entity = entityNamed(name);
    if (!entity)
        return StoreError{QStringLiteral("There is no entity named “%1”.").arg(name)};
    return fetch(*entity);
}

Result<qsizetype> ObjectContext::count(Entity entity)
{
    EntityState &entityState = state(entity);
    if (entityState.loaded)
        return entityState.byKey.size() - entityState.removed.size() + entityState.inserted.size();
    auto storeFile = file(entity);
    if (!storeFile)
        return storeFile.error();
    auto stored = storeFile.value()->count();
    if (!stored)
        return stored.error();
    return qsizetype(stored.value()) + entityState.inserted.size() - entityState.removed.size();
}

Result<QList<ObjectContext::TrashedSnippet>> ObjectContext::fetchTrash()
{
    auto storeFile = file(Entity::Snippet);
    if (!storeFile)
        return storeFile.error();
    auto stored = storeFile.value()->loadTrash();
    if (!stored)
        return stored.error();
    QList<TrashedSnippet> trashed;
    trashed.reserve(stored.value().size());
    for (const StoreFile::Trashed &row : std::as_const(stored.value())) {
        auto snippet = std::make_shared<Snippet>();
        Record &record = *snippet;
        for (int a = 0; a < row.values.size(); ++a)
            record.assign(a, row.values.at(a));
        trashed.append({std::move(snippet), row.deletedAt});
    }
    return trashed;
}

bool ObjectContext::hasChanges() const
{
    return std::any_of(m_states.begin(), m_states.end(), [](const EntityState &entityState) {
        return !entityState.changed.isEmpty() || !entityState.removed.isEmpty() || !entityState.inserted.isEmpty();
    });
}

Result<StoreFile *> ObjectContext::file(Entity entity)
{
    if (auto error = m_controller.loadError(entity))
        return StoreError{QStringLiteral("The %1 store is not available: %2").arg(entityName(entity), error->message)};
    EntityState &entityState = state(entity);
    if (!entityState.file) {
        auto opened = m_controller.openStore(entity);
        if (!opened)
            return opened.error();
        entityState.file = std::move(opened).value();
    }
    return entityState.file.get();
}

SaveError ObjectContext::load(Entity entity)
{
    EntityState &entityState = state(entity);
    if (entityState.loaded)
        return std::nullopt;
    auto storeFile = file(entity);
    if (!storeFile)
        return storeFile.error();
    // Each record is made as its row is read, so the records and their texts lie together on
    // the heap; they join the context only once every row was read.
    std::vector<std::pair<qint64, RecordPtr>> read;
    auto version = storeFile.value()->loadAll([&](StoreFile::Row &&row) {
        if (entityState.byKey.contains(row.key))
            return; // already here: saved by this context before the first fetch
        RecordPtr record = makeRecord(entity);
        for (int a = 0; a < row.values.size(); ++a)
            record->assign(a, row.values.at(a));
        read.emplace_back(row.key, std::move(record));
    });
    if (!version)
        return version.error();
    for (const auto &[key, record] : read)
        adoptStored(entity, record, key, version.value());
    entityState.loaded = true;
    entityState.seenToken = version.value();
    return std::nullopt;
}

void ObjectContext::recordDidChange(Record &record)
{
    if (record.m_deleted)
        return;
    if (!record.m_inserted)
        state(record.entity()).changed.insert(&record);
    emit objectsChanged(record.entity());
}

namespace {

quint32 narrowAttributes(Entity entity)
{
    quint32 narrow = 0;
    for (int a = 0; a < attributeCount(entity); ++a) {
        if (attributeInfo(entity, a).type == AttributeType::Int16)
            narrow |= 1u << a;
    }
    return narrow;
}

} // namespace

SaveError ObjectContext::validate(Entity entity, const Record &record)
{
    static const std::array<quint32, 2> narrow{narrowAttributes(Entity::Snippet), narrowAttributes(Entity::Clip)};
    const quint32 toCheck = narrow[std::size_t(entity)] & (record.m_inserted ? ~0u : record.m_changed);
    for (int a = 0; toCheck >> a; ++a) {
        if (!(toCheck & (1u << a)) || values::fits16(record.value(a).toInt()))
            continue;
        return StoreError{QStringLiteral("%1 %2 of a %3 is outside the range -32768 to 32767")
                              .arg(QLatin1StringView(attributeInfo(entity, a).name))
                              .arg(record.value(a).toInt())
                              .arg(entityName(entity))};
    }
    return std::nullopt;
}

SaveError ObjectContext::write(Entity entity, qint64 clock, Written &written)
{
    EntityState &entityState = state(entity);
    StoreFile &storeFile = *file(entity).value();
    const StoreFile::Stamp stamp{clock, m_controller.deviceIdentifier().toUtf8()};
    auto before = storeFile.lastToken();
    if (!before)
        return before.error();
    written.tokenBefore = before.value();
    const qsizetype total = entityState.inserted.size() + entityState.changed.size() + entityState.removed.size();
    written.changes.changes.reserve(total);
    written.records.reserve(total);

    QList<Record *> inserted = entityState.inserted.keys();
    std::sort(inserted.begin(), inserted.end(), [](Record *a, Record *b) { return a->m_serial < b->m_serial; });
    for (Record *record : std::as_const(inserted)) {
        if (auto error = validate(entity, *record))
            return error; // the transaction rolls back: nothing of the save is written
        const QVariantList values = valuesOf(*record);
        auto key = storeFile.insert(values, stamp);
        if (!key)
            return key.error();
        RecordChange change{RecordChange::Kind::Inserted, entity, key.value(), 0, {}};
        for (int a = 0; a < values.size(); ++a)
            change.values.append({a, values.at(a)});
        written.changes.changes.append(std::move(change));
        written.records.append(record);
    }
    // Ranks are renumbered for many records at once; the store writes them in one go.
    const int rank = rankAttribute(entity);
    QList<StoreFile::Rank> ranks;
    for (Record *record : std::as_const(entityState.changed)) {
        if (auto error = validate(entity, *record))
            return error;
        RecordChange change{RecordChange::Kind::Updated, entity, record->m_key, 0, {}};
        change.values.reserve(std::popcount(record->m_changed));
        for (int a = 0; a < attributeCount(entity); ++a) {
            if (!record->hasChanged(a))
                continue;
            const QVariant value = record->value(a);
            change.values.append({a, value});
            if (a == rank)
                ranks.append({record->m_key, value.toInt()});
            else if (auto error = storeFile.update(record->m_key, record->value(0), a, value, stamp))
                return error;
        }
        written.changes.changes.append(std::move(change));
        written.records.append(record);
    }
    if (auto error = storeFile.updateRanks(std::move(ranks), stamp))
        return error;
    for (Record *record : std::as_const(entityState.removed)) {
        if (auto error = storeFile.remove(record->m_key, record->value(0), stamp))
            return error;
        written.changes.changes.append({RecordChange::Kind::Deleted, entity, record->m_key, 0, {}});
        written.records.append(record);
    }
    auto token = storeFile.lastToken();
    if (!token)
        return token.error();
    for (RecordChange &change : written.changes.changes)
        change.version = token.value();
    written.token = token.value();
    return std::nullopt;
}

void ObjectContext::markSaved(Entity entity, const Written &written)
{
    EntityState &entityState = state(entity);
    for (qsizetype i = 0; i < written.records.size(); ++i) {
        Record *record = written.records.at(i);
        const RecordChange &change = written.changes.changes.at(i);
        switch (change.kind) {
        case RecordChange::Kind::Inserted:
            record->m_key = change.key;
            record->m_inserted = false;
            record->m_changed = 0;
            record->m_versions.fill(Record::versionOf(change.version));
            entityState.byKey.insert(change.key, entityState.inserted.value(record));
            break;
        case RecordChange::Kind::Updated:
            record->m_changed = 0;
            for (const auto &[attribute, value] : change.values)
                record->m_versions[std::size_t(attribute)] = Record::versionOf(change.version);
            break;
        case RecordChange::Kind::Deleted:
            record->m_context = nullptr;
            entityState.removed.remove(record);
            entityState.byKey.remove(change.key); // may destroy the record: last use
            break;
        }
    }
    // Emptied, not cleared: a renumbering fills it with every record again, and growing it back
    // costs more than stepping over its empty buckets.
    entityState.changed.removeIf([](Record *) { return true; });
    entityState.inserted.clear();
    if (entityState.loaded && written.tokenBefore == entityState.seenToken)
        entityState.seenToken = written.token; // else someone saved in between: still not current
}

SaveError ObjectContext::save()
{
    bool stale = false;
    return saveChanges(std::nullopt, stale);
}

Result<bool> ObjectContext::saveIfUnchangedSince(Entity entity, qint64 token)
{
    bool stale = false;
    if (auto error = saveChanges(Condition{entity, token}, stale))
        return *error;
    return !stale;
}

SaveError ObjectContext::saveChanges(const std::optional<Condition> &condition, bool &stale)
{
    QList<Entity> touched;
    for (Entity entity : allEntities) {
        const EntityState &entityState = state(entity);
        if (!entityState.inserted.isEmpty() || !entityState.changed.isEmpty() || !entityState.removed.isEmpty())
            touched.append(entity);
    }
    if (touched.isEmpty())
        return std::nullopt;
    for (Entity entity : std::as_const(touched)) {
        if (auto storeFile = file(entity); !storeFile)
            return storeFile.error();
        if (auto readOnly = m_controller.readOnly(entity))
            return readOnly;
    }

    const qint64 clock = m_controller.clock().tick();
    std::vector<std::unique_ptr<sqlite::Transaction>> transactions;
    std::array<Written, 2> written;
    for (Entity entity : std::as_const(touched)) {
        auto transaction = state(entity).file->begin();
        if (!transaction)
            return transaction.error();
        transactions.push_back(std::move(transaction).value());
        if (condition && condition->entity == entity) {
            auto last = state(entity).file->lastToken();
            if (!last)
                return last.error();
            if (last.value() != condition->token) {
                stale = true;
                return std::nullopt; // the transactions roll back
            }
        }
        if (auto error = write(entity, clock, written[std::size_t(entity)]))
            return error;
    }
    ChangeSet saved;
    for (qsizetype i = 0; i < touched.size(); ++i) {
        const Entity entity = touched.at(i);
        if (auto error = transactions[std::size_t(i)]->commit()) {
            m_controller.contextDidSave(*this, saved);
            return error;
        }
        saved.changes.append(written[std::size_t(entity)].changes.changes);
        markSaved(entity, written[std::size_t(entity)]);
    }
    m_controller.contextDidSave(*this, saved);
    return std::nullopt;
}

void ObjectContext::merge(const ChangeSet &changes)
{
    std::array<bool, 2> touched{};
    for (const RecordChange &change : changes.changes) {
        if (mergeOne(change))
            touched[std::size_t(change.entity)] = true;
    }
    for (Entity entity : allEntities) {
        if (touched[std::size_t(entity)])
            emit objectsChanged(entity);
    }
}

bool ObjectContext::mergeOne(const RecordChange &change)
{
    EntityState &entityState = state(change.entity);
    Record *record = stored(change.entity, change.key);
    if (change.kind == RecordChange::Kind::Deleted)
        return forget(change.entity, change.key);
    if (!record) {
        if (change.kind != RecordChange::Kind::Inserted || !entityState.loaded)
            return false; // not in memory: a later load reads it from the file
        RecordPtr created = makeRecord(change.entity);
        for (const auto &[attribute, value] : change.values)
            created->assign(attribute, value);
        adoptStored(change.entity, created, change.key, change.version);
        return true;
    }
    bool changed = false;
    for (const auto &[attribute, value] : change.values) {
        if (record->knows(attribute, change.version))
            continue;
        record->m_versions[std::size_t(attribute)] = Record::versionOf(change.version);
        if (record->hasChanged(attribute) || sameValue(record->value(attribute), value))
            continue; // an unsaved value here wins
        record->assign(attribute, value);
        changed = true;
    }
    return changed && !record->m_deleted;
}

bool ObjectContext::forget(Entity entity, qint64 key)
{
    EntityState &entityState = state(entity);
    const RecordPtr held = entityState.byKey.take(key);
    if (!held)
        return false;
    Record *record = held.get();
    entityState.changed.remove(record);
    entityState.removed.remove(record);
    entityState.sorted.clear();
    const bool wasLive = !record->m_deleted;
    record->m_deleted = true;
    record->m_context = nullptr;
    return wasLive;
}

void ObjectContext::adoptStored(Entity entity, const RecordPtr &record, qint64 key, qint64 version)
{
    record->m_key = key;
    record->m_versions.fill(Record::versionOf(version));
    adopt(entity, record);
    state(entity).byKey.insert(key, record);
}

SaveError ObjectContext::refresh(Entity entity)
{
    EntityState &entityState = state(entity);
    if (!entityState.loaded)
        return load(entity);
    if (hasChanges())
        return StoreError{QStringLiteral("A context with unsaved changes cannot be refreshed.")};
    auto changes = entityState.file->loadChangesSince(entityState.seenToken, refreshLimit);
    if (!changes)
        return changes.error();
    const StoreFile::Changes &changed = changes.value();
    if (changed.version == entityState.seenToken)
        return std::nullopt;
    // Deletions first: a row deleted and then inserted again under its key is a new record.
    for (const HistoryEntry &entry : changed.entries) {
        if (entry.kind == HistoryEntry::Kind::Deleted)
            forget(entity, entry.key);
    }
    for (const StoreFile::Row &row : changed.rows) {
        Record *record = stored(entity, row.key);
        if (!record) {
            RecordPtr created = makeRecord(entity);
            for (int a = 0; a < row.values.size(); ++a)
                created->assign(a, row.values.at(a));
            adoptStored(entity, created, row.key, changed.version);
            continue;
        }
        for (int a = 0; a < row.values.size(); ++a)
            record->assign(a, row.values.at(a));
        record->m_versions.fill(Record::versionOf(changed.version));
    }
    const int rank = rankAttribute(entity);
    for (const StoreFile::Rank &moved : changed.ranks) {
        if (Record *record = stored(entity, moved.key)) {
            record->assign(rank, moved.value);
            record->m_versions[std::size_t(rank)] = Record::versionOf(changed.version);
        }
    }
    entityState.seenToken = changed.version;
    emit objectsChanged(entity);
    return std::nullopt;
}

Result<QList<HistoryEntry>> ObjectContext::changesSince(Entity entity, qint64 token, int limit)
{
    auto storeFile = file(entity);
    if (!storeFile)
        return storeFile.error();
    return storeFile.value()->changesSince(token, limit);
}

} // namespace kestrova
