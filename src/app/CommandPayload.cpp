#include "app/CommandPayload.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace {

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<QString> checkRegular(int fd, qint64 &size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return lastError();
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    size = info.st_size;
    return std::nullopt;
}

} // namespace

PayloadFile::PayloadFile()
    : m_fd(::memfd_create("kestrova-command", MFD_CLOEXEC))
{
    if (m_fd < 0)
        m_error = lastError();
}

PayloadFile::~PayloadFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<QString> readPayload(int fd, qint64 limit, QByteArray &contents)
{
    contents.clear();
    qint64 size = 0;
    if (auto problem = checkRegular(fd, size))
        return problem;
    if (size > limit)
        return QStringLiteral("larger than %1 MiB").arg(limit / (1024 * 1024));
    contents.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::pread(fd, contents.data() + done, size_t(size - done), done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return lastError();
        if (count == 0)
            break; // shrunk meanwhile
        done += count;
    }
    contents.truncate(done);
    return std::nullopt;
}

std::optional<QString> writePayload(int fd, const QByteArray &contents)
{
    qint64 size = 0;
    if (auto problem = checkRegular(fd, size))
        return problem;
    if (::ftruncate(fd, 0) != 0)
        return lastError();
    qint64 done = 0;
    while (done < contents.size()) {
        const ssize_t count = ::pwrite(fd, contents.constData() + done, size_t(contents.size() - done), done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return lastError();
        done += count;
    }
    return std::nullopt;
}

} // namespace kestrova
