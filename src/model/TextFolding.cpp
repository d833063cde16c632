#include "model/TextFolding.h"

#include <array>

namespace kestrova {

namespace {

// The full folding of a stretch of text that holds no ASCII character.
QString foldedNonAscii(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(c, decomposed.at(i + 1)) : c.unicode();
        const qsizetype units = pair ? 2 : 1;
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            folded.append(decomposed.constData() + i, units);
        i += units - 1;
    }
    folded = folded.toCaseFolded();
    // Qt folds simply; the one full folding people type is sharp s.
    folded.replace(QChar(0x00DF), QLatin1String("ss"));
    return folded;
}

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
}

// Latin-1 and Latin Extended-A/B letters decompose into starters and non-spacing marks only,
// and no character before U+0300 combines with its neighbours: each folds on its own, so their
// foldings are worked out once and looked up.
constexpr char16_t latinEnd = 0x250;

const std::array<QString, latinEnd> &latinFoldings()
{
    static const std::array<QString, latinEnd> table = [] {
        std::array<QString, latinEnd> folded;
        for (char16_t c = 0; c < latinEnd; ++c) {
            const QChar ch(c);
            folded[c] = foldedNonAscii(QStringView(&ch, 1));
        }
        return folded;
    }();
    return table;
}

} // namespace

// ASCII folds to its lower case and, like every character before U+0300, never combines with
// what follows it (decomposition reorders marks only between such starters), so stretches of
// those are folded character by character and only the others go through normalization.
QString foldedForSearch(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        if (isAscii(text[i])) {
            while (end < text.size() && isAscii(text[end]))
                ++end;
            const qsizetype at = folded.size();
            folded.resize(at + end - i);
            QChar *out = folded.data() + at;
            for (qsizetype k = i; k < end; ++k) {
                const char16_t c = text[k].unicode();
                *out++ = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
            }
        } else if (text[i].unicode() < latinEnd) {
            const auto &table = latinFoldings();
            for (; end < text.size() && !isAscii(text[end]) && text[end].unicode() < latinEnd; ++end)
                folded += table[text[end].unicode()];
        } else {
            while (end < text.size() && text[end].unicode() >= latinEnd)
                ++end;
            folded += foldedNonAscii(text.mid(i, end - i));
        }
        i = end;
    }
    return folded;
}

} // namespace kestrova
