#include "model/StoreLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrova {

namespace {

const QString groupIdentifier = QStringLiteral("group.KestrovaA.data");

QString dataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace

bool ensureOwnerOnlyDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir();
}

QString storeDirectory()
{
    const QString override = qEnvironmentVariable("KESTROVA_DATA_DIR");
    if (!override.isEmpty())
        return ensureOwnerOnlyDirectory(override) ? override : QString();
    const QString group = dataHome() + QLatin1Char('/') + groupIdentifier;
    if (ensureOwnerOnlyDirectory(group))
        return group;
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return ensureOwnerOnlyDirectory(fallback) ? fallback : QString();
}

} // namespace kestrova
