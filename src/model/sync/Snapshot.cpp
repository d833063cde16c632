#include "model/sync/Snapshot.h"

#include "model/sync/RegisterJson.h"
#include "model/sync/SyncLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

#include <algorithm>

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

// The JSON of a line whose checksum holds; nullopt otherwise.
std::optional<QByteArrayView> verified(QByteArrayView line)
{
    const qsizetype space = line.indexOf(' ');
    if (space <= 0)
        return std::nullopt;
    const QByteArrayView json = line.sliced(space + 1);
    if (line.first(space) != lineChecksum(json))
        return std::nullopt;
    return json;
}

std::optional<QJsonObject> unchecked(QByteArrayView line)
{
    const auto json = verified(line);
    if (!json)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json->toByteArray());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

struct RawRecord
{
    QString id;
    std::vector<RawRegister> registers;
    std::vector<std::int64_t> seqs; // as many as registers, or none
};

// {"f":[…],"id":"…","s":[…]} as encodeSnapshot writes it, read without a QJsonDocument.
std::optional<RawRecord> readCompactRecord(QByteArrayView json, TextPool &pool)
{
    static constexpr QByteArrayView registersKey = R"({"f":)";
    static constexpr QByteArrayView idKey = R"(,"id":)";
    static constexpr QByteArrayView seqsKey = R"(,"s":)";
    if (!json.startsWith(registersKey))
        return std::nullopt;
    qsizetype position = registersKey.size();
    auto registers = readRegistersJson(json, position, pool);
    if (!registers || !json.sliced(position).startsWith(idKey))
        return std::nullopt;
    position += idKey.size();
    auto id = readJsonString(json, position);
    if (!id)
        return std::nullopt;
    RawRecord record{std::move(*id), std::move(*registers), {}};
    if (json.sliced(position).startsWith(seqsKey)) {
        position += seqsKey.size();
        auto seqs = readSeqsJson(json, position, record.registers.size());
        if (!seqs)
            return std::nullopt;
        record.seqs = std::move(*seqs);
    }
    if (json.sliced(position) != QByteArrayView("}"))
        return std::nullopt;
    return record;
}

// Any other spelling of a record line; nullopt when it is not one.
std::optional<RawRecord> readRecordObject(QByteArrayView json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
    const QJsonValue fields = document.object().value(QStringLiteral("f"));
    if (!document.isObject() || !fields.isArray())
        return std::nullopt;
    RawRecord record{document.object().value(QStringLiteral("id")).toString(), {}, {}};
    for (const QJsonValue &entry : fields.toArray()) {
        const QJsonArray field = entry.toArray();
        if (field.size() != 4 || !field[0].isString())
            return std::nullopt;
        record.registers.push_back({field[0].toString(), field[1], field[2].toString(), field[3].toString()});
    }
    const QJsonValue seqs = document.object().value(QStringLiteral("s"));
    if (seqs.isDouble())
        record.seqs.assign(record.registers.size(), std::max<qint64>(seqs.toInteger(), 0));
    for (const QJsonValue &seq : seqs.toArray())
        record.seqs.push_back(std::max<qint64>(seq.toInteger(), 0));
    return record;
}

bool mergeRecordLine(QByteArrayView line, ReplicaState &state, TextPool &pool)
{
    const auto json = verified(line);
    if (!json)
        return false;
    auto record = readCompactRecord(*json, pool);
    if (!record)
        record = readRecordObject(*json);
    if (!record || record->id.isEmpty())
        return false;
    // Lines not known for each register: none known (a mismatched list tells nothing).
    if (record->seqs.size() != record->registers.size())
        record->seqs.assign(record->registers.size(), 0);
    RecordFields fields;
    for (size_t i = 0; i < record->registers.size(); ++i) {
        RawRegister &reg = record->registers[i];
        const auto hlc = Hlc::fromText(reg.hlc);
        if (!hlc || reg.device.isEmpty())
            return false;
        fields.insert_or_assign(std::move(reg.field), Register{std::move(reg.value), {*hlc, std::move(reg.device)}, record->seqs[i]});
    }
    if (!state.record(record->id)) {
        state.adopt(record->id, std::move(fields));
        return true;
    }
    for (const auto &[field, reg] : fields)
        state.merge(record->id, field, reg.value, reg.stamp, reg.seq);
    return true;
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
    // Readers of earlier versions pass over the keys they don't know.
    QJsonObject header{{QStringLiteral("format"), snapshotFormat},
                       {QStringLiteral("device"), snapshot.device},
                       {QStringLiteral("seq"), static_cast<qint64>(snapshot.seq)},
                       {QStringLiteral("hlc"), snapshot.hlc.toText()}};
    if (!snapshot.horizon.isNull()) {
        QJsonObject lines;
        for (auto it = snapshot.horizon.lines.cbegin(); it != snapshot.horizon.lines.cend(); ++it)
            lines.insert(it.key(), static_cast<qint64>(it.value()));
        header.insert(QStringLiteral("dropped"), snapshot.horizon.before.toText());
        header.insert(QStringLiteral("lines"), lines);
    }
    QByteArray text = checked(header);
    QStringList ids = snapshot.state.records().keys();
    ids.sort();
    for (const QString &id : ids) {
        QJsonArray fields;
        QJsonArray seqs;
        for (const auto &[name, reg] : *snapshot.state.record(id)) {
            fields.append(QJsonArray{name, reg.value, reg.stamp.hlc.toText(), reg.stamp.device});
            seqs.append(static_cast<qint64>(reg.seq));
        }
        QJsonObject record{{QStringLiteral("id"), id}, {QStringLiteral("f"), fields}};
        // Only a live record's lines tell anything to a device that was away (a tombstone
        // deletes whatever its writes), and they are mostly one line.
        const bool same = std::all_of(seqs.begin(), seqs.end(), [&](const QJsonValue &seq) { return seq == seqs.first(); });
        if (!snapshot.state.isDeleted(id) && !(same && seqs.first().toInteger() == 0))
            record.insert(QStringLiteral("s"), same ? seqs.first() : QJsonValue(seqs));
        text += checked(record);
    }
    text += checked({{QStringLiteral("end"), static_cast<qint64>(ids.size())}});
    return gzipCompress(text);
}

std::optional<Snapshot> decodeSnapshot(const QByteArray &compressed, const QString &device)
{
    const auto text = gzipDecompress(compressed, maxSnapshotBytes);
    if (!text || !text->endsWith('\n'))
        return std::nullopt;
    std::vector<QByteArrayView> lines;
    for (qsizetype start = 0; start < text->size();) {
        const qsizetype newline = text->indexOf('\n', start);
        lines.push_back(QByteArrayView(*text).sliced(start, newline - start));
        start = newline + 1;
    }
    const auto header = unchecked(lines.front());
    if (!header || header->value(QStringLiteral("format")).toInt() != snapshotFormat
        || header->value(QStringLiteral("device")).toString() != device)
        return std::nullopt;
    const auto hlc = Hlc::fromText(header->value(QStringLiteral("hlc")).toString());
    const auto end = unchecked(lines.back());
    const qsizetype records = qsizetype(lines.size()) - 2;
    if (!hlc || records < 0 || !end || end->value(QStringLiteral("end")).toInteger(-1) != records)
        return std::nullopt;
    Snapshot snapshot{device, header->value(QStringLiteral("seq")).toInteger(0), *hlc, {}, {}};
    if (const auto dropped = Hlc::fromText(header->value(QStringLiteral("dropped")).toString())) {
        snapshot.horizon.before = *dropped;
        const QJsonObject merged = header->value(QStringLiteral("lines")).toObject();
        for (auto it = merged.begin(); it != merged.end(); ++it)
            snapshot.horizon.lines.insert(it.key(), std::max<qint64>(it.value().toInteger(), 0));
    }
    snapshot.state.reserve(records);
    TextPool pool;
    for (qsizetype i = 1; i <= records; ++i) {
        if (!mergeRecordLine(lines[size_t(i)], snapshot.state, pool))
            return std::nullopt;
    }
    return snapshot;
}

} // namespace kestrova::sync
