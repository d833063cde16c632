#include "model/sync/Snapshot.h"

#include "model/sync/SyncLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

namespace kestrova::sync {

namespace {

constexpr int gzipWindow = 15 + 16;     // zlib: gzip wrapper
constexpr int anyWindow = 15 + 32;      // zlib: detect gzip or zlib
constexpr int snapshotFormat = 1;

QByteArray checked(const QJsonObject &object)
{
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return lineChecksum(json) + ' ' + json + '\n';
}

std::optional<QJsonObject> unchecked(QByteArrayView line)
{
    const qsizetype space = line.indexOf(' ');
    if (space <= 0)
        return std::nullopt;
    const QByteArrayView json = line.sliced(space + 1);
    if (line.first(space) != lineChecksum(json))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<std::pair<QString, RecordFields>> recordFrom(const QJsonObject &object)
{
    const QString id = object.value(QStringLiteral("id")).toString();
    const QJsonValue fields = object.value(QStringLiteral("f"));
    if (id.isEmpty() || !fields.isArray())
        return std::nullopt;
    RecordFields record;
    for (const QJsonValue &entry : fields.toArray()) {
        const QJsonArray field = entry.toArray();
        const auto hlc = Hlc::fromText(field.at(2).toString());
        if (field.size() != 4 || !field[0].isString() || !hlc || field[3].toString().isEmpty())
            return std::nullopt;
        record.insert_or_assign(field[0].toString(), Register{field[1], {*hlc, field[3].toString()}});
    }
    return std::pair{id, std::move(record)};
}

} // namespace

QByteArray gzipCompress(const QByteArray &data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

std::optional<QByteArray> gzipDecompress(const QByteArray &data, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, anyWindow) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
        if (out.size() > limit)
            status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

QByteArray encodeSnapshot(const Snapshot &snapshot)
{
    QByteArray text = checked({{QStringLiteral("format"), snapshotFormat},
                               {QStringLiteral("device"), snapshot.device},
                               {QStringLiteral("seq"), static_cast<qint64>(snapshot.seq)},
                               {QStringLiteral("hlc"), snapshot.hlc.toText()}});
    QStringList ids = snapshot.state.records().keys();
    ids.sort();
    for (const QString &id : ids) {
        QJsonArray fields;
        for (const auto &[name, reg] : *snapshot.state.record(id))
            fields.append(QJsonArray{name, reg.value, reg.stamp.hlc.toText(), reg.stamp.device});
        text += checked({{QStringLiteral("id"), id}, {QStringLiteral("f"), fields}});
    }
    text += checked({{QStringLiteral("end"), static_cast<qint64>(ids.size())}});
    return gzipCompress(text);
}

std::optional<Snapshot> decodeSnapshot(const QByteArray &compressed, const QString &device)
{
    const auto text = gzipDecompress(compressed, maxSnapshotBytes);
    if (!text || !text->endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text->chopped(1).split('\n');
    const auto header = unchecked(lines.first());
    if (!header || header->value(QStringLiteral("format")).toInt() != snapshotFormat
        || header->value(QStringLiteral("device")).toString() != device)
        return std::nullopt;
    const auto hlc = Hlc::fromText(header->value(QStringLiteral("hlc")).toString());
    const auto end = unchecked(lines.last());
    if (!hlc || lines.size() < 2 || !end || end->value(QStringLiteral("end")).toInteger(-1) != lines.size() - 2)
        return std::nullopt;
    Snapshot snapshot{device, header->value(QStringLiteral("seq")).toInteger(0), *hlc, {}};
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const auto object = unchecked(lines[i]);
        const auto record = object ? recordFrom(*object) : std::nullopt;
        if (!record)
            return std::nullopt;
        for (const auto &[field, reg] : record->second)
            snapshot.state.merge(record->first, field, reg.value, reg.stamp);
    }
    return snapshot;
}

} // namespace kestrova::sync
