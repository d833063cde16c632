#pragma once

#include <QString>

namespace kestrova {

class Snippet;

// The text a row shows for a record: a folder is "📁  " followed by its title; a snippet
// its title if that has at least one character, otherwise its content, cut to the first 50
// user-perceived characters (grapheme clusters) followed by "..." when it has 51 or more.
// Costs about 50 characters of work, however long the content is.
QString displayName(const Snippet &snippet);

// The content rule alone: `text` cut after `limit` grapheme clusters, "..." appended, when it
// has more than `limit`.
QString shortenedText(const QString &text, int limit = 50);

} // namespace kestrova
