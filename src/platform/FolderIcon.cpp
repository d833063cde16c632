#include "platform/FolderIcon.h"

#include "platform/BitmapIcon.h"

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
    return bitmapIcon(QStringLiteral(":/icons/folder"));
}

} // namespace kestrova
