#pragma once

#include <QString>
#include <QStringView>

namespace kestrova {

// The largest text Kestrova keeps (a snippet's title or content, a copied text), in UTF-8
// bytes. Sync carries a text in one line, where a control character grows to six bytes of
// JSON; at this size such a line stays below what every reader accepts.
inline constexpr qsizetype maxTextBytes = 2 * 1024 * 1024;

// The limit in words, for messages: "2 MiB".
QString maxTextSize();

qsizetype utf8Size(QStringView text);
inline bool fitsTextLimit(QStringView text)
{
    return text.size() <= maxTextBytes / 3 || utf8Size(text) <= maxTextBytes;
}

} // namespace kestrova
