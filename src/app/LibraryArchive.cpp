#include "app/LibraryArchive.h"

#include "model/TextLimit.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <limits>

namespace kestrova {

namespace {

QString listName(Entity entity)
{
    return entity == Entity::Snippet ? QStringLiteral("snippets") : QStringLiteral("clips");
}

QJsonValue encodeValue(AttributeType type, const QVariant &value)
{
    if (value.isNull())
        return QJsonValue::Null;
    switch (type) {
    case AttributeType::Uuid:
        return value.toUuid().toString(QUuid::WithoutBraces);
    case AttributeType::Text:
        return value.toString();
    case AttributeType::Boolean:
        return value.toBool();
    case AttributeType::Int16:
        return value.toInt();
    case AttributeType::Date:
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    }
    return QJsonValue::Null;
}

// Why a value of the file is not acceptable.
struct Fault
{
    QString why;
};

// The generic value of one attribute of a record in the file, or why it is not acceptable.
std::variant<QVariant, Fault> decodeValue(const AttributeInfo &info, const QJsonValue &json)
{
    if (json.isNull() || json.isUndefined()) {
        if (info.optional)
            return QVariant();
        return Fault{QStringLiteral("is missing")};
    }
    switch (info.type) {
    case AttributeType::Uuid: {
        // The parser reads the first 36 characters and drops the rest: what follows must be
        // nothing, or the braces' other half.
        const QString text = json.toString();
        const QUuid id = QUuid::fromString(text);
        const bool whole = text.size() == 36 || (text.size() == 38 && text.startsWith(QLatin1Char('{')));
        if (!json.isString() || id.isNull() || !whole)
            return Fault{QStringLiteral("is not a UUID")};
        return QVariant::fromValue(id);
    }
    case AttributeType::Text:
        if (!json.isString())
            return Fault{QStringLiteral("is not a text")};
        if (!fitsTextLimit(json.toString()))
            return Fault{QStringLiteral("is larger than %1, the largest text Kestrova keeps").arg(maxTextSize())};
        return QVariant(json.toString());
    case AttributeType::Boolean:
        if (!json.isBool())
            return Fault{QStringLiteral("is not true or false")};
        return QVariant(json.toBool());
    case AttributeType::Int16: {
        const double number = json.toDouble(std::nan(""));
        if (!json.isDouble() || std::trunc(number) != number || number < std::numeric_limits<qint16>::min()
            || number > std::numeric_limits<qint16>::max())
            return Fault{QStringLiteral("is not a whole number from -32768 to 32767")};
        return QVariant(int(number));
    }
    case AttributeType::Date: {
        const QDateTime date = QDateTime::fromString(json.toString(), Qt::ISODateWithMs);
        if (!json.isString() || !date.isValid())
            return Fault{QStringLiteral("is not an ISO 8601 date")};
        return QVariant(date.toUTC());
    }
    }
    return Fault{QStringLiteral("has an unknown type")};
}

std::variant<RecordValues, QString> decodeRecord(Entity entity, const QJsonValue &json)
{
    if (!json.isObject())
        return QStringLiteral("is not an object");
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!attributeNamed(entity, it.key()))
            return QStringLiteral("has an unknown field \"%1\"").arg(it.key());
    }
    RecordValues values;
    for (int attribute = 0; attribute < attributeCount(entity); ++attribute) {
        const AttributeInfo &info = attributeInfo(entity, attribute);
        auto value = decodeValue(info, object.value(QLatin1String(info.name)));
        if (auto *fault = std::get_if<Fault>(&value))
            return QStringLiteral("field \"%1\" %2").arg(QLatin1String(info.name), fault->why);
        values.append(std::get<QVariant>(std::move(value)));
    }
    return values;
}

// Attribute 0 of both entities is the optional id.
constexpr int idAttribute = 0;
static_assert(SnippetAttribute::id == idAttribute && ClipAttribute::id == idAttribute);

std::optional<QString> decodeList(Entity entity, const QJsonObject &root, Archive &archive)
{
    const QString name = listName(entity);
    const QJsonValue list = root.value(name);
    if (list.isUndefined())
        return std::nullopt;
    if (!list.isArray())
        return QStringLiteral("\"%1\" is not a list").arg(name);
    const QJsonArray array = list.toArray();
    if (array.size() > archive::maxRecords)
        return QStringLiteral("\"%1\" holds more than %2 records").arg(name).arg(archive::maxRecords);
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto record = decodeRecord(entity, array.at(i));
        if (auto *problem = std::get_if<QString>(&record))
            return QStringLiteral("%1 record %2 %3").arg(name).arg(i + 1).arg(*problem);
        RecordValues values = std::get<RecordValues>(std::move(record));
        const QVariant id = values.at(idAttribute);
        if (!id.isNull() && ids.contains(id.toUuid()))
            return QStringLiteral("%1 record %2 repeats the id %3").arg(name).arg(i + 1).arg(id.toUuid().toString(QUuid::WithoutBraces));
        if (!id.isNull())
            ids.insert(id.toUuid());
        archive.of(entity).append(std::move(values));
    }
    return std::nullopt;
}

std::optional<uint> hexEscape(QByteArrayView json, qsizetype at)
{
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
        return std::nullopt;
    bool ok = false;
    const uint value = json.sliced(at + 2, 4).toByteArray().toUInt(&ok, 16);
    return ok ? std::optional<uint>(value) : std::nullopt;
}

// What the JSON parser lets through although it is not JSON, or changes on the way: raw control
// characters (a NUL ends up inside the text), and a \u escape of half a surrogate pair (it
// takes the next character as its other half).
std::optional<QString> textFault(QByteArrayView json)
{
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return QStringLiteral("a control character at byte %1").arg(i);
        if (byte == '"') {
            inString = !inString;
        } else if (inString && byte == '\\') {
            const std::optional<uint> unit = hexEscape(json, i);
            if (!unit) {
                ++i; // an escaped character, '"' or '\\' included
                continue;
            }
            const bool high = *unit >= 0xD800 && *unit <= 0xDBFF;
            const bool low = *unit >= 0xDC00 && *unit <= 0xDFFF;
            const std::optional<uint> next = high ? hexEscape(json, i + 6) : std::nullopt;
            if (low || (high && !(next && *next >= 0xDC00 && *next <= 0xDFFF)))
                return QStringLiteral("a lone surrogate at byte %1").arg(i);
            i += high ? 11 : 5;
        }
    }
    return std::nullopt;
}

} // namespace

QJsonObject encodeRecord(const Record &record)
{
    QJsonObject object;
    for (int attribute = 0; attribute < attributeCount(record.entity()); ++attribute) {
        const AttributeInfo &info = attributeInfo(record.entity(), attribute);
        object.insert(QLatin1String(info.name), encodeValue(info.type, record.value(attribute)));
    }
    return object;
}

std::variant<QByteArray, StoreError> exportArchive(ObjectContext &context)
{
    QJsonObject root{{QStringLiteral("format"), QLatin1String(archive::format)},
                     {QStringLiteral("version"), archive::version}};
    for (Entity entity : allEntities) {
        auto records = context.fetch(entity);
        if (!records)
            return records.error();
        QJsonArray list;
        for (const RecordPtr &record : records.value())
            list.append(encodeRecord(*record));
        root.insert(listName(entity), list);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::variant<Archive, QString> decodeArchive(const QByteArray &json)
{
    if (auto fault = textFault(json))
        return QStringLiteral("not JSON: %1").arg(*fault);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
    if (!document.isObject())
        return QStringLiteral("not a Kestrova export (no JSON object)");
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(archive::format))
        return QStringLiteral("not a Kestrova export (no \"format\": \"%1\")").arg(QLatin1String(archive::format));
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != archive::version) {
        if (version.isDouble() && version.toDouble() > archive::version)
            return QStringLiteral("made by a newer Kestrova (version %1); update Kestrova to import it").arg(version.toDouble());
        return QStringLiteral("unknown \"version\"; this Kestrova reads version %1").arg(archive::version);
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString key = it.key();
        if (key != QLatin1String("format") && key != QLatin1String("version") && key != listName(Entity::Snippet)
            && key != listName(Entity::Clip))
            return QStringLiteral("unknown field \"%1\"").arg(key);
    }
    Archive archive;
    for (Entity entity : allEntities) {
        if (auto problem = decodeList(entity, root, archive))
            return *problem;
    }
    return archive;
}

std::variant<MergeCounts, StoreError> importArchive(const Archive &archive, ObjectContext &context)
{
    std::array<QHash<QUuid, RecordPtr>, 2> existing;
    for (Entity entity : allEntities) {
        auto records = context.fetch(entity);
        if (!records)
            return records.error();
        for (const RecordPtr &record : records.value()) {
            const QVariant id = record->value(idAttribute);
            if (!id.isNull())
                existing[std::size_t(entity)].insert(id.toUuid(), record);
        }
    }
    MergeCounts counts;
    for (Entity entity : allEntities) {
        for (const RecordValues &values : archive.of(entity)) {
            const QVariant id = values.at(idAttribute);
            RecordPtr record = id.isNull() ? nullptr : existing[std::size_t(entity)].value(id.toUuid());
            const bool added = !record;
            if (added)
                record = context.insert(entity);
            const bool changedBefore = record->hasChanges();
            for (int attribute = 0; attribute < values.size(); ++attribute)
                record->setValue(attribute, values.at(attribute));
            if (added)
                ++counts.added;
            else if (record->hasChanges() && !changedBefore)
                ++counts.updated;
            else
                ++counts.unchanged;
        }
    }
    if (auto failed = context.save())
        return *failed;
    return counts;
}

} // namespace kestrova
