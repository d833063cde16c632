#include "model/TextFolding.h"

namespace kestrova {

QString foldedForSearch(QStringView text)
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

const QString &FoldedText::of(const QString &source)
{
    const bool unchanged = m_valid && source.constData() == m_source.constData()
                           && source.size() == m_source.size();
    if (!unchanged) {
        m_source = source;
        m_folded = foldedForSearch(source);
        m_valid = true;
    }
    return m_folded;
}

} // namespace kestrova
