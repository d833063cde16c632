#include "platform/wayland/RemoteDesktopKeySynthesizer.h"

#include "platform/wayland/DesktopPortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QWindow>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace kestrova {

namespace {

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr uint keyboardDevice = 1;
constexpr uint persistUntilRevoked = 2;

constexpr struct
{
    int bit;
    quint32 keysym;
} modifierKeys[] = {
    {Shortcut::control, XKB_KEY_Control_L},
    {Shortcut::shift, XKB_KEY_Shift_L},
    {Shortcut::option, XKB_KEY_Alt_L},
    {Shortcut::command, XKB_KEY_Super_L},
};

} // namespace

RemoteDesktopKeySynthesizer::RemoteDesktopKeySynthesizer(QDBusConnection bus, RestoreTokenStore tokens, QObject *parent)
    : KeySynthesizer(parent)
    , m_bus(std::move(bus))
    , m_tokens(std::move(tokens))
{
    m_boundTimer.setSingleShot(true);
    connect(&m_boundTimer, &QTimer::timeout, this, &RemoteDesktopKeySynthesizer::check);
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &RemoteDesktopKeySynthesizer::check);
    auto *watcher = new QDBusServiceWatcher(QLatin1String(portal::service), m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) {
                m_session.clear();
                if (owner.isEmpty())
                    setState(State::Unavailable);
                else if (m_state != State::Refused)
                    start();
            });
    start();
}

RemoteDesktopKeySynthesizer::~RemoteDesktopKeySynthesizer()
{
    closeSession();
}

void RemoteDesktopKeySynthesizer::start()
{
    setState(State::Starting);
    portal::request(m_bus, remoteDesktop, QStringLiteral("CreateSession"),
                    {QVariantMap{{QStringLiteral("session_handle_token"), QStringLiteral("kestrova")}}}, this,
                    [this](portal::Response response, const QVariantMap &results) {
                        m_session = results.value(QStringLiteral("session_handle")).toString();
                        if (response != portal::Response::Granted || m_session.isEmpty())
                            return setState(response == portal::Response::Cancelled ? State::Refused
                                                                                     : State::Unavailable);
                        selectDevices();
                    });
}

void RemoteDesktopKeySynthesizer::selectDevices()
{
    QVariantMap options{{QStringLiteral("types"), keyboardDevice},
                        {QStringLiteral("persist_mode"), persistUntilRevoked}};
    if (const std::optional<QString> token = m_tokens.load ? m_tokens.load() : std::nullopt; token && !token->isEmpty())
        options.insert(QStringLiteral("restore_token"), *token);
    portal::request(m_bus, remoteDesktop, QStringLiteral("SelectDevices"),
                    {QVariant::fromValue(QDBusObjectPath(m_session)), options}, this,
                    [this](portal::Response response, const QVariantMap &) {
                        if (response != portal::Response::Granted)
                            return setState(response == portal::Response::Cancelled ? State::Refused
                                                                                     : State::Unavailable);
                        startSession();
                    });
}

void RemoteDesktopKeySynthesizer::startSession()
{
    portal::request(m_bus, remoteDesktop, QStringLiteral("Start"),
                    {QVariant::fromValue(QDBusObjectPath(m_session)), QString(), QVariantMap{}}, this,
                    [this](portal::Response response, const QVariantMap &results) {
                        const bool keyboard = results.value(QStringLiteral("devices")).toUInt() & keyboardDevice;
                        if (response != portal::Response::Granted || !keyboard)
                            return setState(response == portal::Response::Cancelled ? State::Refused
                                                                                     : State::Unavailable);
                        const QString token = results.value(QStringLiteral("restore_token")).toString();
                        if (!token.isEmpty() && m_tokens.save)
                            m_tokens.save(token);
                        m_bus.connect(QLatin1String(portal::service), m_session,
                                      QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), this,
                                      SLOT(sessionClosed()));
                        setState(State::Ready);
                    });
}

void RemoteDesktopKeySynthesizer::setState(State state)
{
    if (state != State::Ready && state != State::Starting)
        m_session.clear();
    if (state == m_state)
        return check();
    m_state = state;
    emit stateChanged(state);
    check();
}

void RemoteDesktopKeySynthesizer::post(const KeyStroke &stroke, const QList<quint32> &)
{
    m_queue.push_back(stroke);
    if (!m_boundTimer.isActive())
        m_boundTimer.start(m_boundMs);
    check();
}

void RemoteDesktopKeySynthesizer::check()
{
    if (m_queue.empty() || m_state == State::Starting)
        return;
    const bool focusLeft = !QGuiApplication::focusWindow();
    if (m_state == State::Ready && !focusLeft && m_boundTimer.isActive())
        return;
    m_boundTimer.stop();
    while (!m_queue.empty()) {
        const KeyStroke stroke = m_queue.front();
        m_queue.pop_front();
        if (m_state != State::Ready || !focusLeft) {
            emit notPosted(stroke);
            continue;
        }
        postNow(stroke);
        emit posted(stroke);
    }
}

void RemoteDesktopKeySynthesizer::keysym(quint32 keysym, bool down)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(portal::service), QLatin1String(portal::path),
                                                       remoteDesktop, QStringLiteral("NotifyKeyboardKeysym"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap{} << qint32(keysym) << uint(down ? 1 : 0);
    m_bus.send(call);
}

void RemoteDesktopKeySynthesizer::postNow(const KeyStroke &stroke)
{
    QList<quint32> modifiers;
    for (const auto &modifier : modifierKeys) {
        if (stroke.modifiers & modifier.bit)
            modifiers.append(modifier.keysym);
    }
    for (quint32 modifier : modifiers)
        keysym(modifier, true);
    keysym(stroke.keysym, true);
    for (auto modifier = modifiers.crbegin(); modifier != modifiers.crend(); ++modifier)
        keysym(*modifier, false);
    keysym(stroke.keysym, false);
}

void RemoteDesktopKeySynthesizer::sessionClosed()
{
    m_session.clear();
    setState(State::Unavailable);
}

void RemoteDesktopKeySynthesizer::closeSession()
{
    if (m_session.isEmpty())
        return;
    m_bus.send(QDBusMessage::createMethodCall(QLatin1String(portal::service), m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    m_session.clear();
}

} // namespace kestrova
