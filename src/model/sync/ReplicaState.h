#pragma once

#include "model/sync/Hlc.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>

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

    bool operator==(const Register &) const = default;
};

using RecordFields = std::map<QString, Register>;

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
    MergeResult merge(const QString &id, const QString &field, const QJsonValue &value, const FieldStamp &stamp);

    const RecordFields *record(const QString &id) const;
    QJsonValue value(const QString &id, const QString &field) const;
    bool isDeleted(const QString &id) const;
    const QHash<QString, RecordFields> &records() const { return m_records; }
    qsizetype size() const { return m_records.size(); }
    void reserve(qsizetype records) { m_records.reserve(records); }
    // Takes the registers of a record this state doesn't hold yet, as they are.
    void adopt(const QString &id, RecordFields &&fields) { m_records.insert(id, std::move(fields)); }
    QHash<QString, RecordFields> takeRecords() && { return std::move(m_records); }

    bool operator==(const ReplicaState &) const = default;

private:
    QHash<QString, RecordFields> m_records;
};

} // namespace kestrova::sync
