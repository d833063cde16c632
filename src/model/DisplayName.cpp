#include "model/DisplayName.h"

#include "model/Snippet.h"

#include <QTextBoundaryFinder>

namespace kestrova {

namespace {

// Position after the first `count` grapheme clusters of text[0, length), counting only
// boundaries strictly inside the window when it is not the whole text (the cluster at the
// window's edge may go on past it). -1 when the window holds fewer.
qsizetype boundaryAfter(const QString &text, qsizetype length, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), length);
    const bool whole = length == text.size();
    int found = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (at == length && !whole)
            return -1;
        if (++found == count)
            return at;
    }
    return -1;
}

} // namespace

QString shortenedText(const QString &text, int limit)
{
    // Look at a window that grows until it holds limit + 1 clusters or the whole text; a
    // grapheme boundary depends only on what comes before it and the next character, so
    // boundaries inside the window are those of the whole text.
    for (qsizetype window = qsizetype(limit) * 4 + 8;; window *= 2) {
        const qsizetype length = std::min(window, text.size());
        const qsizetype cut = boundaryAfter(text, length, limit);
        if (cut >= 0 && cut < text.size())
            return text.left(cut) + QStringLiteral("...");
        if (length == text.size())
            return text;
    }
}

QString displayName(const Snippet &snippet)
{
    if (snippet.isFolder())
        return folderSymbol.toString() + snippet.title().value_or(QString());
    const QString title = snippet.title().value_or(QString());
    if (!title.isEmpty())
        return title;
    return shortenedText(snippet.content().value_or(QString()));
}

QString displayNameBesideIcon(const Snippet &snippet)
{
    if (snippet.isFolder())
        return snippet.title().value_or(QString());
    return displayName(snippet);
}

} // namespace kestrova
