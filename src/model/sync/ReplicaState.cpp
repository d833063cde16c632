#include "model/sync/ReplicaState.h"

#include "model/sync/SyncLine.h"

#include <QJsonDocument>
#include <QJsonArray>

namespace kestrova::sync {

namespace {

// Two different values under the same stamp can only come from a misbehaving writer; order
// them by their text so that every device still picks the same one.
QByteArray canonical(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

bool beats(const QJsonValue &value, const FieldStamp &stamp, const Register &current)
{
    if (stamp != current.stamp)
        return stamp > current.stamp;
    return canonical(value) > canonical(current.value);
}

} // namespace

bool RecordFields::emplace(const QString &field, Register reg)
{
    const auto at = place(*this, field);
    if (at != m_entries.end() && at->first == field)
        return false;
    m_entries.insert(at, Entry{field, std::move(reg)});
    return true;
}

void RecordFields::insert_or_assign(const QString &field, Register reg)
{
    const auto at = place(*this, field);
    if (at != m_entries.end() && at->first == field)
        at->second = std::move(reg);
    else
        m_entries.insert(at, Entry{field, std::move(reg)});
}

MergeResult ReplicaState::merge(const QString &id, const QString &field, const QJsonValue &value,
                                const FieldStamp &stamp, std::int64_t seq)
{
    RecordFields &fields = m_records[id];
    if (field != deletedField && isTombstoned(fields, stamp))
        return {MergeEffect::Same, std::nullopt}; // what the user deleted leaves no trace
    const auto found = fields.find(field);
    if (found == fields.end()) {
        fields.emplace(field, Register{value, stamp, seq});
        if (field == deletedField)
            forgetDeleted(fields);
        return {MergeEffect::Won, std::nullopt};
    }
    Register &current = found->second;
    if (current.stamp == stamp && current.value == value) {
        current.seq = std::max(current.seq, seq); // the same write, now known by its line
        return {MergeEffect::Same, std::nullopt};
    }
    if (!beats(value, stamp, current)) {
        std::optional<Register> loser;
        if (value != current.value)
            loser = Register{value, stamp};
        return {MergeEffect::Lost, loser};
    }
    std::optional<Register> loser;
    if (value != current.value)
        loser = current;
    current = {value, stamp, seq};
    if (field == deletedField)
        forgetDeleted(fields);
    return {MergeEffect::Won, loser};
}

bool ReplicaState::isTombstoned(const RecordFields &fields, const FieldStamp &stamp)
{
    const auto deletion = fields.find(deletedField);
    return deletion != fields.end() && deletion->second.value == QJsonValue(true) && stamp < deletion->second.stamp;
}

void ReplicaState::forgetDeleted(RecordFields &fields)
{
    const auto deletion = fields.find(deletedField);
    if (deletion == fields.end() || deletion->second.value != QJsonValue(true))
        return;
    const FieldStamp deleted = deletion->second.stamp;
    // A tombstone keeps the id and the stamp of the deletion, never the values written before
    // it. A record brought back later is written whole again after it.
    fields.eraseIf([&](const RecordFields::Entry &entry) { return entry.first != deletedField && entry.second.stamp < deleted; });
}

QStringList ReplicaState::dropTombstones(const Hlc &horizon, const QMap<QString, std::int64_t> &known)
{
    QStringList dropped;
    for (auto it = m_records.begin(); it != m_records.end();) {
        const RecordFields &fields = it.value();
        const bool old = std::all_of(fields.begin(), fields.end(), [&](const auto &entry) {
            const Register &reg = entry.second;
            return reg.stamp.hlc < horizon && known.value(reg.stamp.device) >= reg.seq;
        });
        const auto deletion = fields.find(deletedField);
        if (old && deletion != fields.end() && deletion->second.value == QJsonValue(true)) {
            dropped.append(it.key());
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
    return dropped;
}

void ReplicaState::adopt(QHash<QString, RecordFields> &&records)
{
    if (m_records.isEmpty()) {
        m_records = std::move(records); // a first import: no rehashing of ten thousand records
        return;
    }
    for (auto it = records.begin(); it != records.end(); ++it)
        m_records.insert(it.key(), std::move(it.value()));
}

const RecordFields *ReplicaState::record(const QString &id) const
{
    const auto found = m_records.constFind(id);
    return found == m_records.cend() ? nullptr : &found.value();
}

QJsonValue ReplicaState::value(const QString &id, const QString &field) const
{
    const RecordFields *fields = record(id);
    if (!fields)
        return QJsonValue::Undefined;
    const auto found = fields->find(field);
    return found == fields->end() ? QJsonValue(QJsonValue::Undefined) : found->second.value;
}

bool ReplicaState::isDeleted(const QString &id) const
{
    return value(id, deletedField) == QJsonValue(true);
}

} // namespace kestrova::sync
