#include "platform/FolderIcon.h"

#include <QImageReader>
#include <QPixmap>

// Resources of a static library must be registered by name, outside any namespace.
static void initFolderIconResources()
{
    Q_INIT_RESOURCE(folder_icon);
}

namespace kestrova {

QIcon folderIcon()
{
    const QString name = QStringLiteral("folder");
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    initFolderIconResources();
    // Bitmaps of data/icons/folder.svg rendered ahead, read as PNG by name: the SVG engine and a
    // reader left to guess the format would each load plug-ins at the first folder drawn.
    QIcon own;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QImageReader reader(QStringLiteral(":/icons/folder-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        own.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return own;
}

} // namespace kestrova
