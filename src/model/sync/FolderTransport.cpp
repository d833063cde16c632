#include "model/sync/FolderTransport.h"

#include "model/sync/SyncLayout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::sync {

namespace {

// Names the sync folder the user chose, not the file inside it: the reason is what matters.
SyncError systemError(const QString &what, const QString &root)
{
    return SyncError{QStringLiteral("%1 the sync folder %2: %3").arg(what, root, QString::fromLocal8Bit(std::strerror(errno)))};
}

bool fsyncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Creates the missing folders of `relative` below root as the user's alone, whatever the umask:
// others who can write to the target must not be able to plant files in a device's folder.
bool makePrivatePath(const QString &root, const QString &relative)
{
    QString path = root;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0700) == 0) {
            if (::chmod(name.constData(), 0700) != 0)
                return false;
        } else if (errno != EEXIST || !QFileInfo(path).isDir()) {
            return false;
        }
    }
    return true;
}

} // namespace

FolderTransport::FolderTransport(QString root)
    : m_root(std::move(root))
{
}

QString FolderTransport::absolute(const QString &path) const
{
    return path.isEmpty() ? m_root : m_root + QLatin1Char('/') + path;
}

SyncResult<std::vector<RemoteEntry>> FolderTransport::list(const QString &dir)
{
    if (!QFileInfo(m_root).isDir())
        return SyncError{QStringLiteral("The sync folder %1 is not there.").arg(m_root)};
    std::vector<RemoteEntry> entries;
    const QFileInfoList infos = QDir(absolute(dir)).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : infos) {
        if (info.isSymLink())
            continue; // never follow a link out of the target
        entries.push_back({info.fileName(), info.size(), info.isDir(), info.lastModified().toMSecsSinceEpoch()});
    }
    return entries;
}

SyncResult<QByteArray> FolderTransport::read(const QString &path, qint64 offset, qint64 maxBytes)
{
    QFile file(absolute(path));
    if (!file.open(QIODevice::ReadOnly))
        return SyncError{QStringLiteral("Could not read in the sync folder %1: %2").arg(m_root, file.errorString())};
    if (offset > 0 && !file.seek(offset))
        return SyncError{QStringLiteral("Could not read in the sync folder %1: %2").arg(m_root, file.errorString())};
    return maxBytes < 0 ? file.readAll() : file.read(maxBytes);
}

SyncFailure FolderTransport::write(const QString &path, const QByteArray &data)
{
    const QString target = absolute(path);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QFileInfo(m_root).isDir())
        return SyncError{QStringLiteral("The sync folder %1 is not there.").arg(m_root)};
    if (!makePrivatePath(m_root, QFileInfo(path).path()))
        return SyncError{QStringLiteral("Could not create a folder in the sync folder %1.").arg(m_root)};
    const QString temporary = folder + QLatin1Char('/') + layout::temporaryName(info.fileName());
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(QStringLiteral("Could not write in"), m_root);
    const bool written = ::fchmod(fd, 0600) == 0 && !faultAt(Step::WriteTemporary) && writeAll(fd, data);
    const bool synced = written && !faultAt(Step::SyncTemporary) && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        ::unlink(temporaryName.constData());
        return systemError(QStringLiteral("Could not write in"), m_root);
    }
    if (faultAt(Step::Rename) || ::rename(temporaryName.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temporaryName.constData());
        return systemError(QStringLiteral("Could not write in"), m_root);
    }
    if (faultAt(Step::SyncFolder) || !fsyncPath(folder, O_RDONLY | O_DIRECTORY))
        return systemError(QStringLiteral("Could not write in"), m_root);
    return std::nullopt;
}

SyncFailure FolderTransport::remove(const QString &path)
{
    const QByteArray name = QFile::encodeName(absolute(path));
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return systemError(QStringLiteral("Could not remove an old file from"), m_root);
    return std::nullopt;
}

} // namespace kestrova::sync
