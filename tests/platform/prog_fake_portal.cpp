// A desktop portal of our own for the portal tests: org.freedesktop.portal.RemoteDesktop on the
// session bus, answering every request at once, and writing each call it gets to LOG, one line
// each. FAKE_PORTAL_REFUSE=1: the user refuses at Start. FAKE_PORTAL_TOKEN: the restore token it
// gives out (default "token-1").
//
// usage: prog_fake_portal LOG
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTimer>

namespace {

class Log
{
public:
    explicit Log(const QString &path)
        : m_file(path)
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    void line(const QString &text)
    {
        m_file.write(text.toUtf8() + '\n');
        m_file.flush();
    }

private:
    QFile m_file;
};

QString senderPart(const QString &uniqueName)
{
    QString sender = uniqueName.mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}

class Session : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    Session(Log &log, QObject *parent)
        : QObject(parent)
        , m_log(log)
    {
    }

public slots:
    void Close() { m_log.line(QStringLiteral("Close")); }

private:
    Log &m_log;
};

class RemoteDesktop : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint version READ version)
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)
public:
    explicit RemoteDesktop(Log &log)
        : m_log(log)
    {
    }
    uint version() const { return 2; }
    uint availableDeviceTypes() const { return 7; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                    .arg(senderPart(message().service()),
                                         options.value(QStringLiteral("session_handle_token")).toString());
        connection().registerObject(session, new Session(m_log, this), QDBusConnection::ExportAllSlots);
        m_log.line(QStringLiteral("CreateSession"));
        return answer(options, 0, {{QStringLiteral("session_handle"), session}});
    }

    QDBusObjectPath SelectDevices(const QDBusObjectPath &, const QVariantMap &options)
    {
        m_log.line(QStringLiteral("SelectDevices types=%1 persist_mode=%2 restore_token=%3")
                       .arg(options.value(QStringLiteral("types")).toUInt())
                       .arg(options.value(QStringLiteral("persist_mode")).toUInt())
                       .arg(options.value(QStringLiteral("restore_token")).toString()));
        return answer(options, 0, {});
    }

    QDBusObjectPath Start(const QDBusObjectPath &, const QString &, const QVariantMap &options)
    {
        m_log.line(QStringLiteral("Start"));
        if (qEnvironmentVariable("FAKE_PORTAL_REFUSE") == QLatin1String("1"))
            return answer(options, 1, {});
        const QString token = qEnvironmentVariable("FAKE_PORTAL_TOKEN", QStringLiteral("token-1"));
        return answer(options, 0, {{QStringLiteral("devices"), uint(1)}, {QStringLiteral("restore_token"), token}});
    }

    void NotifyKeyboardKeysym(const QDBusObjectPath &, const QVariantMap &, int keysym, uint state)
    {
        m_log.line(QStringLiteral("key 0x%1 %2").arg(keysym, 0, 16).arg(state ? "down" : "up"));
    }

private:
    // The request object's Response, sent after the reply that names it.
    QDBusObjectPath answer(const QVariantMap &options, uint response, const QVariantMap &results)
    {
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(senderPart(message().service()),
                                         options.value(QStringLiteral("handle_token")).toString());
        QDBusConnection bus = connection();
        QTimer::singleShot(0, this, [bus, request, response, results]() mutable {
            QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response << results;
            bus.send(signal);
        });
        return QDBusObjectPath(request);
    }

    Log &m_log;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    Log log(QString::fromLocal8Bit(argv[1]));
    RemoteDesktop remoteDesktop(log);
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &remoteDesktop,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    return QCoreApplication::exec();
}

#include "prog_fake_portal.moc"
