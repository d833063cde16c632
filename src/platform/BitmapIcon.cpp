#include "platform/BitmapIcon.h"

#include <QImageReader>
#include <QPixmap>

namespace kestrova {

QIcon bitmapIcon(const QString &stem)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QImageReader reader(QStringLiteral("%1-%2.png").arg(stem).arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace kestrova
