#pragma once

#include <QString>
#include <QStringView>

namespace kestrova {

// Folds text for search matching: compatibility decomposition (NFKD), non-spacing marks dropped,
// full case folding. So "é" matches "E", "ﬁ" matches "fi" and "straße" matches "STRASSE".
// Matching is plain substring containment of two folded texts: no character is special.
QString foldedForSearch(QStringView text);

// True when `text` contains `search` after folding both; an empty search is contained in
// every text. The search is folded once by the caller, the text through a FoldedText cache.
inline bool containsFolded(const QString &foldedText, const QString &foldedSearch)
{
    return foldedSearch.isEmpty() || foldedText.contains(foldedSearch);
}

// The folded form of one text attribute, refolded only when the text changes. Keeping a copy of
// the source keeps its buffer alive, so an unchanged buffer address proves unchanged text.
class FoldedText
{
public:
    const QString &of(const QString &source);

private:
    QString m_source;
    QString m_folded;
    bool m_valid = false;
};

} // namespace kestrova
