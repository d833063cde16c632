#pragma once

#include "model/sync/Hlc.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova::sync {

// Who wrote a field and when; the total order of writes (clock first, device id on a tie).
struct FieldStamp
{
    Hlc hlc;
    QString device;

    bool operator==(const FieldStamp &) const = default;
    bool operator<(const FieldStamp &other) const
    {
        return hlc != other.hlc ? hlc < other.hlc : device < other.device;
    }
    bool operator>(const FieldStamp &other) const { return other < *this; }
};

// A last-writer-wins register: the value of one field of one record, with its stamp.
struct Register
{
    QJsonValue value;
    FieldStamp stamp;
    // Sequence number of the writer's line that carried the write (0: not known, from a file of
    // an earlier version): what tells whether another device has seen it.
    std::int64_t seq = 0;

    bool operator==(const Register &) const = default;
};

// A record's registers by field name, in name order. A record has a handful of fields, so a
// sorted vector serves better than a tree: one allocation per record instead of one per field,
// which counts when a bootstrap holds ten thousand records.
class RecordFields
{
public:
    using Entry = std::pair<QString, Register>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

private:
    // Where the field is or would go. Fields mostly come in name order: the end is tried first.
    template <typename Self>
    static auto place(Self &self, const QString &field)
    {
        auto &entries = self.m_entries;
        if (entries.empty() || entries.back().first < field)
            return entries.end();
        return std::lower_bound(entries.begin(), entries.end(), field,
                                [](const Entry &entry, const QString &name) { return entry.first < name; });
    }
    template <typename Self>
    static auto found(Self &self, const QString &field)
    {
        const auto at = place(self, field);
        return at != self.m_entries.end() && at->first == field ? at : self.m_entries.end();
    }

public:
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }

    iterator find(const QString &field) { return found(*this, field); }
    const_iterator find(const QString &field) const { return found(*this, field); }
    bool contains(const QString &field) const { return find(field) != end(); }
    // Adds the field unless it is there; false (and nothing changed) when it was.
    bool emplace(const QString &field, Register reg);
    void insert_or_assign(const QString &field, Register reg);
    template <typename Predicate>
    void eraseIf(Predicate &&predicate) { std::erase_if(m_entries, predicate); }

    bool operator==(const RecordFields &) const = default;

private:
    std::vector<Entry> m_entries;
};

enum class MergeEffect { Won, Lost, Same };

struct MergeResult
{
    MergeEffect effect = MergeEffect::Same;
    // A different value that lost to the other write (either the one replaced or the one
    // refused), so that a lost edit can be kept as a revision.
    std::optional<Register> loser;
};

// The synced state of one container: every record's fields as registers. Merging is
// commutative, associative and idempotent, so states that saw the same writes are equal.
class ReplicaState
{
public:
    MergeResult merge(const QString &id, const QString &field, const QJsonValue &value, const FieldStamp &stamp,
                      std::int64_t seq = 0);

    const RecordFields *record(const QString &id) const;
    QJsonValue value(const QString &id, const QString &field) const;
    bool isDeleted(const QString &id) const;
    const QHash<QString, RecordFields> &records() const { return m_records; }
    qsizetype size() const { return m_records.size(); }
    void reserve(qsizetype records) { m_records.reserve(records); }
    // Takes the registers of records this state doesn't hold yet, as they are.
    void adopt(const QString &id, RecordFields &&fields) { m_records.insert(id, std::move(fields)); }
    void adopt(QHash<QString, RecordFields> &&records);
    QHash<QString, RecordFields> takeRecords() && { return std::move(m_records); }
    void remove(const QString &id) { m_records.remove(id); }
    // Drops the tombstones all of whose stamps are before `horizon` and whose every write came
    // in a line up to `known` (device → seq; writes of unknown lines count as known); returns
    // their ids.
    QStringList dropTombstones(const Hlc &horizon, const QMap<QString, std::int64_t> &known);

    bool operator==(const ReplicaState &) const = default;

    // Drops what a record held before its deletion (when it is deleted).
    static void forgetDeleted(RecordFields &fields);

private:
    // Whether a write of that stamp is older than the record's deletion.
    static bool isTombstoned(const RecordFields &fields, const FieldStamp &stamp);

    QHash<QString, RecordFields> m_records;
};

} // namespace kestrova::sync
