#pragma once

#include "model/Entity.h"
#include "model/sync/Hlc.h"
#include "model/sync/ReplicaState.h"
#include "model/sync/SyncLine.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova::sync {

// A snippet's place travels as the fractional key "sortKey", a clip's as its recording clock
// "recordedAt"; the local `order` and `position` are ranks derived from them and never travel.

QString containerName(Entity entity);      // "iCloud.Kestrova" / "iCloud.Kestrova.Clips"
const QStringList &plainFields(Entity entity); // synced fields other than the place key
QString placeField(Entity entity);         // "sortKey" / "recordedAt"
// The plain fields as an object with every key (null values), and its keys in the object's
// own order. Filling in a copy by position costs far less than a key search per field, which
// counts when a bootstrap builds ten thousand records.
struct PlainFieldsObject
{
    QJsonObject object;
    QStringList keys;
};
const PlainFieldsObject &plainFieldsObject(Entity entity);
// `valueOf(index in keys)` gives each field's value.
template <typename ValueOf>
QJsonObject filledPlainFields(Entity entity, ValueOf &&valueOf)
{
    QJsonObject object = plainFieldsObject(entity).object;
    qsizetype index = 0;
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = valueOf(index++);
    return object;
}
// Whether a remote value is acceptable for a field (type and shape); bad values are ignored.
bool isValidValue(Entity entity, const QString &field, const QJsonValue &value);

// A record as the local store holds it: the plain synced fields (null for an absent
// optional) and its local rank (`order` for a snippet, `position` for a clip).
struct LocalRecord
{
    QString id;
    QJsonObject fields;
    int rank = 0;

    bool operator==(const LocalRecord &) const = default;
};

// A field value that lost a merge, kept so that no edit vanishes without a trace (as text:
// true/false for a flag, empty for an absent value).
struct Revision
{
    QString id;
    QString value;
    FieldStamp stamp;
    QString field = QStringLiteral("content");
};

// When the local changes after some point of the change history were saved: each save's own
// clock, so that a change travels with the moment the user made it, not the moment it was
// exported (which may be days later for a computer that was offline).
struct SaveClocks
{
    // id → field → clock of the newest save that changed it; the empty field stands for the
    // save that inserted or deleted the record. The place field stands for the local rank.
    QHash<QString, QHash<QString, Hlc>> byRecord;
    Hlc renumbered; // the newest save that renumbered the whole entity's ranks

    void note(const QString &id, const QString &field, const Hlc &clock);
    // The newest save that inserted or deleted the record; null when the history doesn't say.
    Hlc recordClock(const QString &id) const;
    // The newest save that changed the field of a record it did not insert; null when none.
    Hlc editClock(const QString &id, const QString &field) const;
    // The newest save that wrote the field (or inserted the record); null when unknown.
    Hlc fieldClock(const QString &id, const QString &field) const;
};

// Whether a save's clock is further ahead of now than any clock may run: the clock that
// stamped it ran fast then, and the stamp says nothing of when the save was made.
bool isFarAhead(const Hlc &clock, const Hlc &now);

// The writes that turn the shadow (what this device last exported or imported) into the local
// records. `local` is every local record; `deletable`, when given, limits deletions to those
// ids (records the change history saw deleted), so a record that is merely missing from a
// partial read is never deleted. A new clip's recording clock is the clock of the save that
// inserted it (from `clocks`); where the history doesn't say, one just after the clip below
// it (or `now`), so that a history taken in keeps its order. Records in `restored` were brought
// back by the user (an import, a restore): they are written alive again, which wins over any
// older deletion, here or still on its way.
std::vector<SyncOp> localChanges(Entity entity, const ReplicaState &shadow, const std::vector<LocalRecord> &local,
                                 const Hlc &now, const std::optional<QSet<QString>> &deletable = std::nullopt,
                                 const SaveClocks &clocks = {}, const QSet<QString> &restored = {});

// What the local store holds for a field that has no value: false for a flag, null otherwise.
QJsonValue absentValue(Entity entity, const QString &field);

// Whether the shadow holds a live record for id (not deleted, with a place).
bool isLive(Entity entity, const ReplicaState &shadow, const QString &id);

// What a merge asks of the local store.
struct LocalPatch
{
    std::vector<LocalRecord> upserts; // fields to write (rank filled in by ranks())
    QStringList removals;
    std::vector<Revision> revisions;
    bool placesChanged = false;       // ranks need recomputing

    bool isEmpty() const { return upserts.empty() && removals.isEmpty() && !placesChanged; }
};

// Merges one line (of any device, this one included) into the shadow.
void mergeLine(Entity entity, ReplicaState &shadow, const SyncLine &line, QSet<QString> &touched,
               std::vector<Revision> &revisions, bool &placesChanged);

// Merges a snapshot's registers (another device's full state) into the shadow, skipping
// values that are not acceptable for their field. The snapshot's records are taken over.
void mergeSnapshotState(Entity entity, ReplicaState &shadow, ReplicaState &&snapshot, QSet<QString> &touched,
                        std::vector<Revision> &revisions, bool &placesChanged);

// The local records for the ids a merge touched: upserts for live ones, removals for the rest
// (removals only of ids the local store has).
LocalPatch patchFor(Entity entity, const ReplicaState &shadow, const QSet<QString> &touched,
                    const QSet<QString> &localIds);

// Local ranks of every record: live shadow records by their place (snippets 0…n−1 by
// (sortKey, id); clips 1…n newest first by (recordedAt, id)), then records the shadow does
// not know yet, in their current local order.
QHash<QString, int> ranks(Entity entity, const ReplicaState &shadow, const std::vector<LocalRecord> &local);

} // namespace kestrova::sync
