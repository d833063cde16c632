#include "model/TextLimit.h"

namespace kestrova {

QString maxTextSize()
{
    return QStringLiteral("%1 MiB").arg(maxTextBytes / (1024 * 1024));
}

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // A surrogate pair is four bytes, two for each half.
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}

} // namespace kestrova
