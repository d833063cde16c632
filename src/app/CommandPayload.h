#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrova {

// A private file in memory (no name, no place on a disk) that carries a command's input or
// output between a second "kestrova" and the running instance: the bus carries only its
// descriptor, so no message ever holds a payload, whatever its size.
class PayloadFile
{
public:
    PayloadFile();
    PayloadFile(const PayloadFile &) = delete;
    PayloadFile &operator=(const PayloadFile &) = delete;
    ~PayloadFile();

    // Negative when it could not be made (then error() says why).
    int descriptor() const { return m_fd; }
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// Reads the whole file behind a descriptor from its start, at most `limit` bytes; an error text
// when it is not a regular file (a pipe could make the reader wait forever), fails, or holds more.
std::optional<QString> readPayload(int fd, qint64 limit, QByteArray &contents);
// Replaces the contents of the regular file behind a descriptor.
std::optional<QString> writePayload(int fd, const QByteArray &contents);

} // namespace kestrova
