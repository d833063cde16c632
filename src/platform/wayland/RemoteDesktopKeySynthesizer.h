#pragma once

#include "platform/KeySynthesizer.h"

#include <QDBusConnection>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace kestrova {

// Where the consent of the desktop's remote-desktop session is kept between starts: the portal's
// restore token, a secret (the keyring in the program, memory in tests).
struct RestoreTokenStore
{
    std::function<std::optional<QString>()> load;
    std::function<void(const QString &token)> save;
};

// Posts chords through the desktop portal's RemoteDesktop keyboard (GNOME, KDE Plasma). At start
// it opens a session for the keyboard that persists (persist_mode 2) with the restore token of
// the last start, so the desktop asks the user once, not at every start or paste; the new token
// goes back into the store. A chord waits (with a bound) until no window of ours has the focus;
// a chord asked for while the session is starting waits for it. Where the user refused, the
// portal failed or went away, the chord is not posted: notPosted(). A portal that comes back is
// asked again, with the kept token.
class RemoteDesktopKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    enum class State { Starting, Ready, Refused, Unavailable };

    RemoteDesktopKeySynthesizer(QDBusConnection bus, RestoreTokenStore tokens, QObject *parent = nullptr);
    ~RemoteDesktopKeySynthesizer() override;

    void post(const KeyStroke &stroke, const QList<quint32> &waitFor = {}) override;
    State state() const { return m_state; }

    // How long a chord waits for the focus to leave our windows at most (default 500 ms).
    void setFocusBound(int milliseconds) { m_boundMs = milliseconds; }

signals:
    void stateChanged(State state);

private slots:
    // The desktop ended the session (the user revoked it).
    void sessionClosed();

private:
    void start();
    void selectDevices();
    void startSession();
    void setState(State state);
    void check();
    void postNow(const KeyStroke &stroke);
    void keysym(quint32 keysym, bool down);
    void closeSession();

    QDBusConnection m_bus;
    RestoreTokenStore m_tokens;
    State m_state = State::Starting;
    QString m_session;
    std::deque<KeyStroke> m_queue;
    QTimer m_boundTimer;
    int m_boundMs = 500;
};

} // namespace kestrova
