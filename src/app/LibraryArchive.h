#pragma once

#include "model/Entity.h"
#include "model/ObjectContext.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QVariant>

#include <array>
#include <variant>

namespace kestrova {

// The JSON form of the whole library and history that export writes and import reads:
//   {"format": "kestrova", "version": 1, "snippets": [record…], "clips": [record…]}
// A record is an object with every attribute of its entity under the attribute's name: UUIDs
// as text, dates as ISO 8601 text in UTC with milliseconds, absent optionals as null.
// Records come in the entities' sort orders.
namespace archive {
inline constexpr const char *format = "kestrova";
inline constexpr int version = 1;
inline constexpr qsizetype maxRecords = 100000; // per entity
} // namespace archive

// Attribute values of one record in the generic form of Record::value() (null: absent).
using RecordValues = QList<QVariant>;

struct Archive
{
    std::array<QList<RecordValues>, 2> records; // indexed by Entity
    QList<RecordValues> &of(Entity entity) { return records[std::size_t(entity)]; }
    const QList<RecordValues> &of(Entity entity) const { return records[std::size_t(entity)]; }
};

// One record as a JSON object.
QJsonObject encodeRecord(const Record &record);

// Every record of both entities, read from the context. A store that cannot be read is an error.
std::variant<QByteArray, StoreError> exportArchive(ObjectContext &context);

// Parses and validates a file made by exportArchive(). Untrusted: every field is checked;
// the first fault is returned as a message naming where it is.
std::variant<Archive, QString> decodeArchive(const QByteArray &json);

struct MergeCounts
{
    int added = 0;
    int updated = 0;
    int unchanged = 0;
};

// Merges a decoded archive into the context by id and saves: records of a known id take the
// archive's values, the others are added (a record without id is always added); nothing is
// deleted. On a failed fetch nothing is changed; on a failed save the context keeps the changes.
std::variant<MergeCounts, StoreError> importArchive(const Archive &archive, ObjectContext &context);

} // namespace kestrova
