#include "menu/ClipRowText.h"

namespace kestrova {
namespace {

bool isSpaceOrNewline(QChar c) { return c == u' ' || c == u'\n'; }

// The first index from i on that is not whitespace, or size.
qsizetype skipWhitespace(const QString &s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// Cuts s to at most n code units without splitting a surrogate pair.
QString cut(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

} // namespace

QString rowText(const QString &content)
{
    const qsizetype size = content.size();
    qsizetype i = skipWhitespace(content, 0);

    // Runs of spaces and newlines are counted and written when the next other character comes,
    // so trailing runs vanish with the trim; other trailing whitespace is trimmed at the end.
    QString out;
    out.reserve(std::min<qsizetype>(size - i, rowTextLimit + 1));
    qsizetype run = 0;
    for (; i < size && out.size() <= rowTextLimit; ++i) {
        const QChar c = content.at(i);
        if (isSpaceOrNewline(c)) {
            ++run;
            continue;
        }
        if (run % 2)
            out += u' ';
        run = 0;
        out += c;
    }
    if (skipWhitespace(content, i) == size) {
        qsizetype end = out.size();
        while (end > 0 && out.at(end - 1).isSpace())
            --end;
        out.truncate(end);
    }
    return cut(out, rowTextLimit);
}

QString tooltipText(const QString &content)
{
    QString out;
    qsizetype at = 0;
    for (int line = 0; line < tooltipLines; ++line) {
        if (line > 0)
            out += u'\n';
        const qsizetype newline = content.indexOf(u'\n', at);
        const qsizetype end = newline < 0 ? content.size() : newline;
        const QString piece = cut(content.mid(at, std::min(end - at, tooltipLineLength + 1)), tooltipLineLength);
        out += piece;
        at += piece.size();
        if (at == end && newline < 0)
            return out;
        if (at == end)
            ++at; // past the newline
    }
    return out + QChar(0x2026);
}

} // namespace kestrova
