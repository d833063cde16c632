#pragma once

#include <QString>
#include <QStringView>

namespace kestrova {

// Folds text for search matching: compatibility decomposition (NFKD), non-spacing marks dropped,
// full case folding. So "é" matches "E", "ﬁ" matches "fi" and "straße" matches "STRASSE".
// Matching is plain substring containment of two folded texts: no character is special.
QString foldedForSearch(QStringView text);

} // namespace kestrova
