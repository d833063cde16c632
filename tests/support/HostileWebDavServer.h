#pragma once

// A WebDAV server on loopback that misbehaves on purpose, for tests and benchmarks of what a
// broken or hostile server can do: send far more than a request asked for, or list millions of
// files. Header-only, so that benchmarks can use it as well.
#include <QByteArray>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace kestrova::test {

class HostileWebDavServer : public QThread
{
public:
    enum class Mode {
        EndlessBody, // answers every GET with `amount` bytes of 'x' and no length
        HugeListing, // answers every PROPFIND with `amount` entries of ten bytes each, the first dated 2027-01-01 18:14:03 UTC
    };

    HostileWebDavServer(Mode mode, qint64 amount) : m_mode(mode), m_amount(amount) {}
    ~HostileWebDavServer() override
    {
        requestInterruption();
        wait();
    }

    // Starts the server and returns its URL, ending in '/'.
    QString start()
    {
        QThread::start();
        m_ready.acquire();
        return QStringLiteral("http://127.0.0.1:%1/dav/").arg(m_port);
    }
    qint64 sent() const { return m_sent; }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            QTcpSocket *socket = server.nextPendingConnection();
            QByteArray request;
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(1000))
                request += socket->readAll();
            answer(*socket);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
            delete socket;
        }
    }

private:
    bool send(QTcpSocket &socket, const QByteArray &data)
    {
        if (socket.state() != QAbstractSocket::ConnectedState || socket.write(data) != data.size())
            return false;
        while (socket.bytesToWrite() > 4 * 1024 * 1024) {
            if (!socket.waitForBytesWritten(1000) || isInterruptionRequested())
                return false;
        }
        m_sent += data.size();
        return true;
    }

    void answer(QTcpSocket &socket)
    {
        if (m_mode == Mode::EndlessBody) {
            send(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            const QByteArray chunk(64 * 1024, 'x');
            for (qint64 left = m_amount; left > 0 && send(socket, chunk.first(std::min<qint64>(left, chunk.size())));)
                left -= chunk.size();
        } else {
            send(socket, "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n"
                         "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">");
            QByteArray batch;
            for (qint64 i = 0; i < m_amount; ++i) {
                batch += "<d:response><d:href>/dav/d/seg-" + QByteArray::number(i + 1)
                         + ".jsonl</d:href><d:propstat><d:prop><d:getcontentlength>10</d:getcontentlength>"
                         + (i == 0 ? "<d:getlastmodified>Fri, 01 Jan 2027 18:14:03 GMT</d:getlastmodified>" : "")
                         + "</d:prop></d:propstat></d:response>";
                if (batch.size() > 256 * 1024 && !send(socket, std::exchange(batch, {})))
                    return;
            }
            send(socket, batch + "</d:multistatus>");
        }
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
        }
    }

    Mode m_mode;
    qint64 m_amount;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent{0};
    QSemaphore m_ready;
};

} // namespace kestrova::test
