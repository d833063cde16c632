#include "model/sync/RegisterJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace kestrova::sync {

namespace {

constexpr qsizetype pooledTextBytes = 64;
constexpr size_t pooledTexts = 32;

void appendQtJson(QByteArray &out, const QJsonValue &value)
{
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += QByteArrayView(list).sliced(1, list.size() - 2);
}

void appendValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; return;
    case QJsonValue::Null: out += "null"; return;
    case QJsonValue::String: {
        const QString text = value.toString();
        if (QStringView(text).isValidUtf16()) {
            appendJsonString(out, text);
            return;
        }
        break; // a lone surrogate: written the way QJsonDocument writes it
    }
    default: break;
    }
    appendQtJson(out, value);
}

char *writeUtf8(char *cursor, char32_t code)
{
    if (code < 0x80) {
        *cursor++ = char(code);
    } else if (code < 0x800) {
        *cursor++ = char(0xC0 | (code >> 6));
        *cursor++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *cursor++ = char(0xE0 | (code >> 12));
        *cursor++ = char(0x80 | ((code >> 6) & 0x3F));
        *cursor++ = char(0x80 | (code & 0x3F));
    } else {
        *cursor++ = char(0xF0 | (code >> 18));
        *cursor++ = char(0x80 | ((code >> 12) & 0x3F));
        *cursor++ = char(0x80 | ((code >> 6) & 0x3F));
        *cursor++ = char(0x80 | (code & 0x3F));
    }
    return cursor;
}

void appendUtf8(QByteArray &out, char32_t code)
{
    char bytes[4];
    out.append(bytes, writeUtf8(bytes, code) - bytes);
}

bool isNoncharacter(char32_t code)
{
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

// Length of the well-formed UTF-8 sequence of a scalar value at `at`, or 0: no overlong forms,
// no surrogates, nothing past U+10FFFF, no noncharacters, no byte order mark.
qsizetype utf8Length(QByteArrayView json, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(json[i]); };
    const unsigned char lead = byte(at);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > json.size())
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || isNoncharacter(code)
        || code == 0xFEFF)
        return 0;
    return length;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<char32_t> escapedCode(QByteArrayView json, qsizetype at)
{
    if (at + 4 > json.size())
        return std::nullopt;
    char32_t code = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        const int digit = hexDigit(json[at + i]);
        if (digit < 0)
            return std::nullopt;
        code = (code << 4) | char32_t(digit);
    }
    if ((code >= 0xD800 && code <= 0xDFFF) || isNoncharacter(code))
        return std::nullopt;
    return code;
}

bool consume(QByteArrayView json, qsizetype &position, QByteArrayView text)
{
    if (!json.sliced(position).startsWith(text))
        return false;
    position += text.size();
    return true;
}

std::optional<QJsonValue> readValue(QByteArrayView json, qsizetype &position)
{
    if (position >= json.size())
        return std::nullopt;
    if (json[position] == '"') {
        auto text = readJsonString(json, position);
        return text ? std::optional<QJsonValue>(*text) : std::nullopt;
    }
    if (consume(json, position, "true"))
        return QJsonValue(true);
    if (consume(json, position, "false"))
        return QJsonValue(false);
    if (consume(json, position, "null"))
        return QJsonValue(QJsonValue::Null);
    return std::nullopt;
}

std::optional<RawRegister> readRegister(QByteArrayView json, qsizetype &position, TextPool &pool)
{
    RawRegister reg;
    if (!consume(json, position, "["))
        return std::nullopt;
    auto field = readJsonString(json, position, &pool);
    if (!field || !consume(json, position, ","))
        return std::nullopt;
    auto value = readValue(json, position);
    if (!value || !consume(json, position, ","))
        return std::nullopt;
    auto hlc = readJsonString(json, position);
    if (!hlc || !consume(json, position, ","))
        return std::nullopt;
    auto device = readJsonString(json, position, &pool);
    if (!device || !consume(json, position, "]"))
        return std::nullopt;
    return RawRegister{std::move(*field), std::move(*value), std::move(*hlc), std::move(*device)};
}

} // namespace

void appendJsonString(QByteArray &out, QStringView text)
{
    // Written through a pointer into room for the worst case (six bytes per unit), then cut to size.
    const qsizetype start = out.size();
    out.resize(start + 2 + 6 * text.size());
    char *cursor = out.data() + start;
    *cursor++ = '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\') {
            *cursor++ = char(unit);
            continue;
        }
        const char *escape = nullptr;
        switch (unit) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default: break;
        }
        if (escape) {
            *cursor++ = escape[0];
            *cursor++ = escape[1];
        } else if (unit < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            for (const char c : {'\\', 'u', '0', '0', hex[unit >> 4], hex[unit & 0xF]})
                *cursor++ = c;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cursor = writeUtf8(cursor, QChar::surrogateToUcs4(unit, text[++i].unicode()));
        } else {
            cursor = writeUtf8(cursor, unit);
        }
    }
    *cursor++ = '"';
    out.resize(cursor - out.constData());
}

QByteArray registersJson(const RecordFields &fields)
{
    QByteArray out;
    out.reserve(128 * qsizetype(fields.size()));
    out += '[';
    for (const auto &[field, reg] : fields) {
        if (out.size() > 1)
            out += ',';
        out += '[';
        appendJsonString(out, field);
        out += ',';
        appendValue(out, reg.value);
        out += ',';
        appendJsonString(out, reg.stamp.hlc.toText());
        out += ',';
        appendJsonString(out, reg.stamp.device);
        out += ']';
    }
    out += ']';
    return out;
}

QByteArray seqsJson(const RecordFields &fields)
{
    if (std::all_of(fields.begin(), fields.end(), [](const auto &entry) { return entry.second.seq == 0; }))
        return {};
    const std::int64_t first = fields.begin()->second.seq;
    if (std::all_of(fields.begin(), fields.end(), [&](const auto &entry) { return entry.second.seq == first; }))
        return QByteArray::number(static_cast<qint64>(first));
    QByteArray out = "[";
    for (const auto &[field, reg] : fields) {
        if (out.size() > 1)
            out += ',';
        out += QByteArray::number(static_cast<qint64>(reg.seq));
    }
    out += ']';
    return out;
}

namespace {

std::optional<std::int64_t> readSeq(QByteArrayView json, qsizetype &at)
{
    // Sequence numbers stay far below 2^53, where a JSON number is still exact.
    constexpr std::int64_t largest = std::int64_t(1) << 53;
    std::int64_t seq = 0;
    const qsizetype start = at;
    while (at < json.size() && json[at] >= '0' && json[at] <= '9' && seq < largest)
        seq = seq * 10 + (json[at++] - '0');
    if (at == start || seq >= largest)
        return std::nullopt;
    return seq;
}

} // namespace

std::optional<std::vector<std::int64_t>> readSeqsJson(QByteArrayView json, qsizetype &position, size_t registers)
{
    qsizetype at = position;
    if (!consume(json, at, "[")) {
        const auto one = readSeq(json, at);
        if (!one)
            return std::nullopt;
        position = at;
        return std::vector<std::int64_t>(registers, *one);
    }
    std::vector<std::int64_t> seqs;
    if (!consume(json, at, "]")) {
        do {
            const auto seq = readSeq(json, at);
            if (!seq)
                return std::nullopt;
            seqs.push_back(*seq);
        } while (consume(json, at, ","));
        if (!consume(json, at, "]"))
            return std::nullopt;
    }
    position = at;
    return seqs;
}

QString TextPool::text(QByteArrayView utf8)
{
    if (utf8.size() > pooledTextBytes)
        return QString::fromUtf8(utf8);
    for (const auto &[bytes, text] : m_texts) {
        if (bytes == utf8)
            return text;
    }
    QString text = QString::fromUtf8(utf8);
    if (m_texts.size() < pooledTexts)
        m_texts.emplace_back(utf8.toByteArray(), text);
    return text;
}

std::optional<QString> readJsonString(QByteArrayView json, qsizetype &position, TextPool *pool)
{
    if (position >= json.size() || json[position] != '"')
        return std::nullopt;
    const qsizetype start = position + 1;
    QByteArray unescaped;
    bool escaped = false;
    qsizetype plainFrom = start;
    for (qsizetype at = start; at < json.size();) {
        const auto byte = static_cast<unsigned char>(json[at]);
        if (byte == '"') {
            position = at + 1;
            if (!escaped) {
                const QByteArrayView utf8 = json.sliced(start, at - start);
                return pool ? pool->text(utf8) : QString::fromUtf8(utf8);
            }
            unescaped += json.sliced(plainFrom, at - plainFrom);
            return QString::fromUtf8(unescaped);
        }
        if (byte < 0x20)
            return std::nullopt;
        if (byte >= 0x80) {
            const qsizetype length = utf8Length(json, at);
            if (length == 0)
                return std::nullopt;
            at += length;
            continue;
        }
        if (byte != '\\') {
            ++at;
            continue;
        }
        if (at + 1 >= json.size())
            return std::nullopt;
        escaped = true;
        unescaped += json.sliced(plainFrom, at - plainFrom);
        const char kind = json[at + 1];
        static constexpr QByteArrayView kinds = "\"\\/bfnrt";
        static constexpr QByteArrayView meanings = "\"\\/\b\f\n\r\t";
        if (const qsizetype simple = kinds.indexOf(kind); simple >= 0) {
            unescaped += meanings[simple];
            at += 2;
        } else if (kind == 'u') {
            const auto code = escapedCode(json, at + 2);
            if (!code)
                return std::nullopt;
            appendUtf8(unescaped, *code);
            at += 6;
        } else {
            return std::nullopt;
        }
        plainFrom = at;
    }
    return std::nullopt;
}

std::optional<std::vector<RawRegister>> readRegistersJson(QByteArrayView json, qsizetype &position, TextPool &pool)
{
    std::vector<RawRegister> registers;
    qsizetype at = position;
    if (!consume(json, at, "["))
        return std::nullopt;
    if (!consume(json, at, "]")) {
        do {
            auto reg = readRegister(json, at, pool);
            if (!reg)
                return std::nullopt;
            registers.push_back(std::move(*reg));
        } while (consume(json, at, ","));
        if (!consume(json, at, "]"))
            return std::nullopt;
    }
    position = at;
    return registers;
}

} // namespace kestrova::sync
