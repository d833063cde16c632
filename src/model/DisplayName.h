#pragma once

#include <QString>

namespace kestrova {

class Snippet;

// The text a row shows for a record: a folder is "📁  " followed by its title; a snippet
// its title if that has at least one character, otherwise its content, cut to the first 50
// user-perceived characters (grapheme clusters) followed by "..." when it has 51 or more.
// Costs about 50 characters of work, however long the content is.
QString displayName(const Snippet &snippet);

// What starts a folder's display name: the folder symbol and two spaces.
inline constexpr QStringView folderSymbol = u"\U0001F4C1  ";

// The display name as a row shows it beside a folder icon, which stands for the symbol (a
// desktop without an emoji font draws the symbol as a box): a folder's title alone, a
// snippet's display name.
QString displayNameBesideIcon(const Snippet &snippet);

// The content rule alone: `text` cut after `limit` grapheme clusters, "..." appended, when it
// has more than `limit`.
QString shortenedText(const QString &text, int limit = 50);

} // namespace kestrova
