#include "model/sync/SyncEntity.h"

#include "model/sync/SortKey.h"

#include "model/HybridLogicalClock.h"


#include <algorithm>

namespace kestrova::sync {

namespace {

// "2026-12-18T12:00:00.000Z", the form every device writes; checked by shape, which is cheap
// enough for a bootstrap of thousands of records.
bool isTimestamp(const QString &text)
{
    static const QString shape = QStringLiteral("dddd-dd-ddTdd:dd:dd.dddZ");
    if (text.size() != shape.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (shape[i] == QLatin1Char('d') ? !text[i].isDigit() : text[i] != shape[i])
            return false;
    }
    return true;
}

bool isTextOrNull(const QJsonValue &value)
{
    return value.isString() || value.isNull();
}

QJsonValue plainValue(const QJsonObject &fields, const QString &field)
{
    const QJsonValue value = fields.value(field);
    return value.isUndefined() ? QJsonValue() : value;
}

std::optional<QString> liveKey(Entity entity, const ReplicaState &shadow, const QString &id)
{
    if (!isLive(entity, shadow, id))
        return std::nullopt;
    return shadow.value(id, placeField(entity)).toString();
}

std::vector<const LocalRecord *> inLocalOrder(const std::vector<LocalRecord> &local)
{
    std::vector<const LocalRecord *> sorted;
    sorted.reserve(local.size());
    for (const LocalRecord &record : local)
        sorted.push_back(&record);
    std::stable_sort(sorted.begin(), sorted.end(), [](const LocalRecord *a, const LocalRecord *b) {
        return a->rank != b->rank ? a->rank < b->rank : a->id < b->id;
    });
    return sorted;
}

Hlc following(const Hlc &clock)
{
    return clock.counter < 0xffff ? Hlc{clock.wallMs, clock.counter + 1} : Hlc{clock.wallMs + 1, 0};
}

void appendRecordingClocks(const ReplicaState &shadow, const std::vector<LocalRecord> &local, const Hlc &now,
                           const SaveClocks &clocks, const QSet<QString> &restored, std::vector<SyncOp> &ops)
{
    const QString field = placeField(Entity::Clip);
    const std::vector<const LocalRecord *> sorted = inLocalOrder(local); // newest first
    Hlc below;
    Hlc lastSave, lastGiven; // clips inserted by one save keep their order: they don't tie
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        const QString &id = (*it)->id;
        if (shadow.isDeleted(id) && !restored.contains(id))
            continue;
        if (isLive(Entity::Clip, shadow, id) && !restored.contains(id)) {
            below = std::max(below, Hlc::fromText(shadow.value(id, field).toString()).value_or(Hlc{}));
            continue;
        }
        const Hlc save = clocks.recordClock(id);
        Hlc recorded = save;
        // A recording stamped far ahead (this clock ran fast then) would head every device's
        // history until the clocks caught up: it takes its place above the clip below it.
        if (recorded.isNull() || isFarAhead(recorded, now))
            recorded = below.isNull() ? now : following(below);
        else if (recorded == lastSave)
            recorded = following(lastGiven);
        lastSave = save;
        lastGiven = recorded;
        below = std::max(below, recorded);
        ops.push_back({id, field, recorded.toText()});
    }
}

void appendPlaceChanges(Entity entity, const ReplicaState &shadow, const std::vector<LocalRecord> &local,
                        const Hlc &now, const SaveClocks &clocks, const QSet<QString> &restored,
                        std::vector<SyncOp> &ops)
{
    if (entity == Entity::Clip) {
        appendRecordingClocks(shadow, local, now, clocks, restored, ops);
        return;
    }
    std::vector<const LocalRecord *> sorted = inLocalOrder(local);
    std::erase_if(sorted, [&](const LocalRecord *record) {
        return shadow.isDeleted(record->id) && !restored.contains(record->id);
    });
    std::vector<std::optional<QString>> current;
    current.reserve(sorted.size());
    for (const LocalRecord *record : sorted) // a record brought back takes a place anew
        current.push_back(restored.contains(record->id) ? std::nullopt : liveKey(entity, shadow, record->id));
    const std::vector<QString> keys = rekey(current);
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (current[i] != keys[i])
            ops.push_back({sorted[i]->id, placeField(entity), keys[i]});
    }
}

} // namespace

bool isFarAhead(const Hlc &clock, const Hlc &now)
{
    return clock.wallMs > now.wallMs + HybridLogicalClock::maximumLead;
}

void SaveClocks::note(const QString &id, const QString &field, const Hlc &clock)
{
    Hlc &noted = byRecord[id][field];
    noted = std::max(noted, clock);
}

Hlc SaveClocks::recordClock(const QString &id) const
{
    const auto found = byRecord.constFind(id);
    return found == byRecord.cend() ? Hlc{} : found->value(QString());
}

Hlc SaveClocks::editClock(const QString &id, const QString &field) const
{
    const auto found = byRecord.constFind(id);
    return found == byRecord.cend() ? Hlc{} : found->value(field);
}

Hlc SaveClocks::fieldClock(const QString &id, const QString &field) const
{
    const auto found = byRecord.constFind(id);
    return found == byRecord.cend() ? Hlc{} : std::max(found->value(QString()), found->value(field));
}

QString containerName(Entity entity)
{
    return entity == Entity::Snippet ? QStringLiteral("iCloud.Kestrova") : QStringLiteral("iCloud.Kestrova.Clips");
}

const QStringList &plainFields(Entity entity)
{
    static const QStringList snippet{QStringLiteral("title"),    QStringLiteral("content"),   QStringLiteral("isFolder"),
                                     QStringLiteral("expanded"), QStringLiteral("timestamp"), QStringLiteral("inFolder")};
    static const QStringList clip{QStringLiteral("content"), QStringLiteral("device")};
    return entity == Entity::Snippet ? snippet : clip;
}

const PlainFieldsObject &plainFieldsObject(Entity entity)
{
    static const auto make = [](Entity of) {
        PlainFieldsObject plain;
        for (const QString &field : plainFields(of))
            plain.object.insert(field, QJsonValue());
        plain.keys = plain.object.keys();
        return plain;
    };
    static const PlainFieldsObject snippet = make(Entity::Snippet);
    static const PlainFieldsObject clip = make(Entity::Clip);
    return entity == Entity::Snippet ? snippet : clip;
}

QString placeField(Entity entity)
{
    return entity == Entity::Snippet ? QStringLiteral("sortKey") : QStringLiteral("recordedAt");
}

bool isValidValue(Entity entity, const QString &field, const QJsonValue &value)
{
    if (field == deletedField)
        return value.isBool(); // false: brought back by a user after a deletion
    if (field == placeField(entity)) {
        return entity == Entity::Snippet ? isValidSortKey(value.toString())
                                         : Hlc::fromText(value.toString()).has_value();
    }
    if (entity == Entity::Snippet && (field == QLatin1String("isFolder") || field == QLatin1String("expanded")))
        return value.isBool();
    if (entity == Entity::Snippet && field == QLatin1String("timestamp"))
        return value.isNull() || isTimestamp(value.toString());
    return plainFields(entity).contains(field) && isTextOrNull(value);
}

QJsonValue absentValue(Entity entity, const QString &field)
{
    if (entity == Entity::Snippet && (field == QLatin1String("isFolder") || field == QLatin1String("expanded")))
        return false;
    return QJsonValue();
}

bool isLive(Entity entity, const ReplicaState &shadow, const QString &id)
{
    return !shadow.isDeleted(id) && shadow.value(id, placeField(entity)).isString();
}

namespace {

// Whether the local value of a field is an edit to export: it differs from what the shadow
// holds, or the user saved the field after the write the shadow holds (set it and set it back
// while another device's write came in: the later choice is still theirs). A field never
// received holds the local store's empty value; that is no write of the user's, and sending it
// would overwrite a value on its way from another device.
bool isLocalEdit(Entity entity, const RecordFields *known, const QString &id, const QString &field,
                 const QJsonValue &value, const SaveClocks &clocks)
{
    const auto found = known ? known->find(field) : RecordFields::const_iterator{};
    if (!known || found == known->end())
        return value != absentValue(entity, field) || !clocks.editClock(id, field).isNull();
    if (found->second.value != value)
        return true;
    const Hlc saved = clocks.fieldClock(id, field);
    return !saved.isNull() && found->second.stamp.hlc < saved;
}

} // namespace

std::vector<SyncOp> localChanges(Entity entity, const ReplicaState &shadow, const std::vector<LocalRecord> &local,
                                 const Hlc &now, const std::optional<QSet<QString>> &deletable,
                                 const SaveClocks &clocks, const QSet<QString> &restored)
{
    std::vector<SyncOp> ops;
    const QStringList fields = plainFields(entity);
    QSet<QString> localIds;
    for (const LocalRecord &record : local) {
        localIds.insert(record.id);
        if (restored.contains(record.id))
            ops.push_back({record.id, deletedField, false});
        else if (shadow.isDeleted(record.id))
            continue; // deleted elsewhere; the next merge removes it here
        const RecordFields *known = shadow.record(record.id);
        for (const QString &field : fields) {
            const QJsonValue value = plainValue(record.fields, field);
            // A record brought back is written whole: devices that had its tombstone kept none of it.
            if (restored.contains(record.id) || isLocalEdit(entity, known, record.id, field, value, clocks))
                ops.push_back({record.id, field, value});
        }
    }
    appendPlaceChanges(entity, shadow, local, now, clocks, restored, ops);
    QStringList gone;
    for (auto it = shadow.records().cbegin(); it != shadow.records().cend(); ++it) {
        if (!localIds.contains(it.key()) && isLive(entity, shadow, it.key())
            && (!deletable || deletable->contains(it.key())))
            gone.append(it.key());
    }
    gone.sort();
    for (const QString &id : gone)
        ops.push_back({id, deletedField, true});
    return ops;
}

namespace {

QString revisionText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

struct MergeSink
{
    QSet<QString> &touched;
    std::vector<Revision> &revisions;
    bool &placesChanged;
};

void mergeOne(Entity entity, ReplicaState &shadow, const QString &id, const QString &field, const QJsonValue &value,
              const FieldStamp &stamp, std::int64_t seq, MergeSink sink)
{
    if (!isValidValue(entity, field, value))
        return;
    const bool wasLive = isLive(entity, shadow, id);
    const MergeResult result = shadow.merge(id, field, value, stamp, seq);
    if (result.loser && plainFields(entity).contains(field))
        sink.revisions.push_back({id, revisionText(result.loser->value), result.loser->stamp, field});
    if (result.effect != MergeEffect::Won)
        return;
    sink.touched.insert(id);
    if (field == placeField(entity) || wasLive != isLive(entity, shadow, id))
        sink.placesChanged = true;
}

} // namespace

void mergeLine(Entity entity, ReplicaState &shadow, const SyncLine &line, QSet<QString> &touched,
               std::vector<Revision> &revisions, bool &placesChanged)
{
    const FieldStamp stamp{line.hlc, line.device};
    for (const SyncOp &op : line.ops)
        mergeOne(entity, shadow, op.id, op.field, op.value, stamp, line.seq, {touched, revisions, placesChanged});
}

void mergeSnapshotState(Entity entity, ReplicaState &shadow, ReplicaState &&snapshot, QSet<QString> &touched,
                        std::vector<Revision> &revisions, bool &placesChanged)
{
    QHash<QString, RecordFields> records = std::move(snapshot).takeRecords();
    for (auto it = records.begin(); it != records.end();) {
        if (shadow.record(it.key())) {
            for (const auto &[field, reg] : it.value())
                mergeOne(entity, shadow, it.key(), field, reg.value, reg.stamp, reg.seq, {touched, revisions, placesChanged});
            it = records.erase(it);
            continue;
        }
        // A record new to this device: every acceptable register wins as it stands, and its
        // place changes exactly when it has one.
        RecordFields &fields = it.value();
        fields.eraseIf([&](const auto &entry) { return !isValidValue(entity, entry.first, entry.second.value); });
        ReplicaState::forgetDeleted(fields);
        if (fields.empty()) {
            it = records.erase(it);
            continue;
        }
        placesChanged = placesChanged || fields.contains(placeField(entity));
        touched.insert(it.key());
        ++it;
    }
    shadow.adopt(std::move(records));
}

LocalPatch patchFor(Entity entity, const ReplicaState &shadow, const QSet<QString> &touched,
                    const QSet<QString> &localIds)
{
    LocalPatch patch;
    QStringList ids(touched.cbegin(), touched.cend());
    ids.sort();
    const QStringList &keys = plainFieldsObject(entity).keys;
    patch.upserts.reserve(size_t(ids.size()));
    for (const QString &id : ids) {
        if (!isLive(entity, shadow, id)) {
            if (localIds.contains(id))
                patch.removals.append(id);
            continue;
        }
        const RecordFields &fields = *shadow.record(id);
        patch.upserts.push_back({id, filledPlainFields(entity, [&](qsizetype index) {
                                     const auto found = fields.find(keys[index]);
                                     return found == fields.end() ? absentValue(entity, keys[index]) : found->second.value;
                                 }), 0});
    }
    return patch;
}

QHash<QString, int> ranks(Entity entity, const ReplicaState &shadow, const std::vector<LocalRecord> &local)
{
    std::vector<std::pair<QString, QString>> live; // (place, id)
    std::vector<const LocalRecord *> unknown;
    for (const LocalRecord *record : inLocalOrder(local)) {
        if (isLive(entity, shadow, record->id))
            live.emplace_back(shadow.value(record->id, placeField(entity)).toString(), record->id);
        else if (!shadow.isDeleted(record->id))
            unknown.push_back(record);
    }
    std::sort(live.begin(), live.end());
    if (entity == Entity::Clip)
        std::reverse(live.begin(), live.end());
    const int first = entity == Entity::Snippet ? 0 : 1;
    QHash<QString, int> result;
    int rank = first;
    for (const auto &entry : live)
        result.insert(entry.second, rank++);
    for (const LocalRecord *record : unknown)
        result.insert(record->id, rank++);
    return result;
}

} // namespace kestrova::sync
