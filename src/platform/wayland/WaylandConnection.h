#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace kestrova::wayland {

// A connection of our own to the compositor, beside Qt's (the windows stay on XWayland): the
// protocols Qt does not speak (virtual keyboard, data control, the list of toplevels) go
// through it. Its events are read and dispatched from the main thread's event loop.
class Connection : public QObject
{
    Q_OBJECT
public:
    // The compositor WAYLAND_DISPLAY names, with its globals listed; null when none answers.
    static std::unique_ptr<Connection> open();
    ~Connection() override;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    wl_display *display() const { return m_display; }
    // The first seat; null when the compositor has none.
    wl_seat *seat() const { return m_seat; }
    // Interface names of every global the compositor offers.
    const QStringList &globalNames() const { return m_names; }
    bool offers(const char *interfaceName) const;
    // Binds the global of that interface, at most at maxVersion; null when it is not offered.
    void *bind(const wl_interface *interface, quint32 maxVersion) const;
    // Binds every global of that interface (each output), at most at maxVersion.
    QList<void *> bindAll(const wl_interface *interface, quint32 maxVersion) const;

    // Sends what was asked so far.
    void flush();
    // Waits until the compositor has handled everything sent so far and its answers are in.
    bool roundtrip();
    bool isBroken() const { return m_broken; }

signals:
    // The compositor went away or closed the connection; every object of it is dead.
    void broken();

private:
    struct Global
    {
        quint32 name;
        QString interface;
        quint32 version;
    };

    explicit Connection(wl_display *display);
    void readEvents();
    void checkError();
    static void onGlobal(void *data, wl_registry *registry, quint32 name, const char *interface, quint32 version);
    static void onGlobalRemove(void *data, wl_registry *registry, quint32 name);

    wl_display *m_display;
    wl_registry *m_registry = nullptr;
    wl_seat *m_seat = nullptr;
    QList<Global> m_globals;
    QStringList m_names;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_broken = false;
};

} // namespace kestrova::wayland
