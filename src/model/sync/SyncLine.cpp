#include "model/sync/SyncLine.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrova::sync {

namespace {

constexpr qsizetype checksumChars = lineChecksumChars;

QByteArray encodeJson(const SyncLine &line)
{
    QJsonArray ops;
    for (const SyncOp &op : line.ops)
        ops.append(QJsonArray{op.id, op.field, op.value});
    const QJsonObject object{{QStringLiteral("device"), line.device},
                             {QStringLiteral("seq"), static_cast<qint64>(line.seq)},
                             {QStringLiteral("hlc"), line.hlc.toText()},
                             {QStringLiteral("ops"), ops}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SyncLine> parseJson(QByteArrayView json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue device = object.value(QStringLiteral("device"));
    const QJsonValue seq = object.value(QStringLiteral("seq"));
    const QJsonValue ops = object.value(QStringLiteral("ops"));
    const auto hlc = Hlc::fromText(object.value(QStringLiteral("hlc")).toString());
    if (!device.isString() || device.toString().isEmpty() || !seq.isDouble() || !ops.isArray() || !hlc)
        return std::nullopt;
    SyncLine line{device.toString(), seq.toInteger(-1), *hlc, {}};
    if (line.seq < 1)
        return std::nullopt;
    for (const QJsonValue &entry : ops.toArray()) {
        const QJsonArray op = entry.toArray();
        if (op.size() != 3 || !op[0].isString() || !op[1].isString() || op[0].toString().isEmpty()
            || op[1].toString().isEmpty())
            return std::nullopt;
        line.ops.push_back({op[0].toString(), op[1].toString(), op[2]});
    }
    return line;
}

} // namespace

QByteArray lineChecksum(QByteArrayView json)
{
    return QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex().left(checksumChars);
}

QByteArray encodeLine(const SyncLine &line)
{
    const QByteArray json = encodeJson(line);
    return lineChecksum(json) + ' ' + json + '\n';
}

std::optional<SyncLine> decodeLine(QByteArrayView line)
{
    if (line.size() < checksumChars + 2 || line[checksumChars] != ' ')
        return std::nullopt;
    const QByteArrayView json = line.sliced(checksumChars + 1);
    if (line.first(checksumChars) != lineChecksum(json))
        return std::nullopt;
    return parseJson(json);
}

ReadResult readLines(QByteArrayView data, qsizetype offset, const QString &device)
{
    ReadResult result;
    qsizetype position = offset;
    while (position < data.size()) {
        const qsizetype newline = data.indexOf('\n', position);
        const qsizetype end = newline < 0 ? data.size() : newline;
        if (end - position > maxLineBytes) {
            result.stop = ReadStop::TooLong;
            break;
        }
        if (newline < 0) {
            result.stop = ReadStop::Torn;
            break;
        }
        const QByteArrayView raw = data.sliced(position, end - position);
        if (raw.size() < checksumChars + 2 || raw[checksumChars] != ' ' || raw.first(checksumChars) != lineChecksum(raw.sliced(checksumChars + 1))) {
            result.stop = ReadStop::BadChecksum;
            break;
        }
        auto line = parseJson(raw.sliced(checksumChars + 1));
        if (!line) {
            result.stop = ReadStop::BadJson;
            break;
        }
        if (line->device != device) {
            result.stop = ReadStop::OtherDevice;
            break;
        }
        result.lastChecksum = raw.first(checksumChars).toByteArray();
        result.lines.push_back(std::move(*line));
        position = newline + 1;
        result.lineEnds.push_back(position);
    }
    result.consumed = position - offset;
    return result;
}

} // namespace kestrova::sync
