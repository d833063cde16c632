#include "model/CompactText.h"

#include <cstring>

namespace kestrova {

namespace {

constexpr qsizetype headerSize = 1 + qsizetype(sizeof(quint32));

// The text in its stored form, and whether that is Latin-1.
QByteArray encoded(QStringView text, bool &latin1)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text) {
        if (c.unicode() > 0xff) {
            latin1 = false;
            return QByteArray(reinterpret_cast<const char *>(text.data()), text.size() * qsizetype(sizeof(QChar)));
        }
        *out++ = char(c.unicode());
    }
    latin1 = true;
    return bytes;
}

} // namespace

CompactTexts::Range CompactTexts::range(Part part) const
{
    if (m_bytes.isEmpty())
        return {nullptr, 0, true};
    quint32 firstSize = 0;
    std::memcpy(&firstSize, m_bytes.constData() + 1, sizeof firstSize);
    const bool latin1 = (quint8(m_bytes[0]) & (1u << part)) != 0;
    if (part == First)
        return {m_bytes.constData() + headerSize, qsizetype(firstSize), latin1};
    return {m_bytes.constData() + headerSize + firstSize, m_bytes.size() - headerSize - qsizetype(firstSize), latin1};
}

QString CompactTexts::text(Part part) const
{
    const Range r = range(part);
    if (r.size == 0)
        return QString(QLatin1StringView(""));
    if (r.latin1)
        return QString::fromLatin1(r.bytes, r.size);
    QString text(r.size / qsizetype(sizeof(QChar)), Qt::Uninitialized);
    std::memcpy(text.data(), r.bytes, size_t(r.size));
    return text;
}

bool CompactTexts::set(Part part, QStringView text)
{
    bool latin1 = true;
    const QByteArray bytes = encoded(text, latin1);
    const Range was = range(part);
    if (was.latin1 == latin1 && QByteArrayView(was.bytes, was.size) == QByteArrayView(bytes))
        return false;
    const Part otherPart = part == First ? Second : First;
    const Range other = range(otherPart);
    if (bytes.isEmpty() && other.size == 0) {
        m_bytes = QByteArray();
        return true;
    }
    QByteArray stored(headerSize + bytes.size() + other.size, Qt::Uninitialized);
    stored[0] = char((latin1 ? 1u << part : 0u) | (other.latin1 ? 1u << otherPart : 0u));
    const auto firstSize = quint32(part == First ? bytes.size() : other.size);
    std::memcpy(stored.data() + 1, &firstSize, sizeof firstSize);
    const QByteArrayView first = part == First ? QByteArrayView(bytes) : QByteArrayView(other.bytes, other.size);
    const QByteArrayView second = part == First ? QByteArrayView(other.bytes, other.size) : QByteArrayView(bytes);
    char *out = stored.data() + headerSize;
    if (!first.isEmpty())
        std::memcpy(out, first.data(), size_t(first.size()));
    if (!second.isEmpty())
        std::memcpy(out + first.size(), second.data(), size_t(second.size()));
    m_bytes = std::move(stored);
    return true;
}

} // namespace kestrova
