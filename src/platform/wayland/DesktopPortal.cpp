#include "platform/wayland/DesktopPortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QRandomGenerator>

namespace kestrova::portal {

namespace {

// One request object: waits for its Response signal, or for the portal to go away.
class PendingRequest : public QObject
{
    Q_OBJECT
public:
    PendingRequest(QDBusConnection bus, QString objectPath, QObject *context, Answer answer)
        : QObject(context)
        , m_bus(std::move(bus))
        , m_path(std::move(objectPath))
        , m_answer(std::move(answer))
        , m_watcher(QLatin1String(service), m_bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        listen(m_path);
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { finish(Response::Failed, {}); });
    }

    // The portal named another object than the one we predicted (older portals do).
    void follow(const QString &objectPath)
    {
        if (objectPath == m_path)
            return;
        m_bus.disconnect(QLatin1String(service), m_path, QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
        m_path = objectPath;
        listen(m_path);
    }

    void finish(Response response, const QVariantMap &results)
    {
        if (!m_answer)
            return;
        const Answer answer = std::move(m_answer);
        m_answer = nullptr;
        deleteLater();
        answer(response, results);
    }

private slots:
    void onResponse(uint response, const QVariantMap &results)
    {
        finish(response <= uint(Response::Failed) ? Response(response) : Response::Failed, results);
    }

private:
    void listen(const QString &objectPath)
    {
        m_bus.connect(QLatin1String(service), objectPath, QStringLiteral("org.freedesktop.portal.Request"),
                      QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }

    QDBusConnection m_bus;
    QString m_path;
    Answer m_answer;
    QDBusServiceWatcher m_watcher;
};

QString nextToken()
{
    return QStringLiteral("kestrova%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
}

} // namespace

void request(QDBusConnection bus, const QString &interface, const QString &method, QVariantList args,
             QObject *context, Answer answer)
{
    const QString token = nextToken();
    QVariantMap options = args.isEmpty() ? QVariantMap{} : args.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    args.append(options);

    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = QStringLiteral("%1/request/%2/%3").arg(QLatin1String(path), sender, token);
    auto *pending = new PendingRequest(bus, expected, context, std::move(answer));

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path), interface, method);
    call.setArguments(args);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending,
                     [pending = QPointer<PendingRequest>(pending)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         if (!pending)
                             return;
                         const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                         if (reply.isError())
                             pending->finish(Response::Failed, {});
                         else
                             pending->follow(reply.value().path());
                     });
}

bool offers(QDBusConnection bus, const QString &interface)
{
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace kestrova::portal

#include "DesktopPortal.moc"
