#pragma once

#include "platform/ActiveWindow.h"

#include <QObject>

#include <vector>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct wl_array;

namespace kestrova {

namespace wayland {
class Connection;
}

// The front window from the compositor's list of toplevels (wlroots compositors): the one it
// marks activated, named by its application id (an X window's is its WM_CLASS), which tells
// terminals apart. refocus() asks the compositor to activate it again.
class WaylandActiveWindow : public QObject, public ActiveWindow
{
    Q_OBJECT
public:
    // Null when the compositor lists no toplevels.
    static std::unique_ptr<WaylandActiveWindow> create(wayland::Connection &connection);
    ~WaylandActiveWindow() override;

    FrontWindow front() const override;
    void refocus(const FrontWindow &front) override;

    // The window last given to refocus() is active again (or gone, or there was none).
    bool isFocusBack() const;

signals:
    // Some toplevel became active or stopped being it.
    void activationChanged();

private:
    struct Toplevel
    {
        zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
        quint32 id = 0;
        QString appId;
        bool activated = false;
        bool pendingActivated = false;
    };

    WaylandActiveWindow(wayland::Connection &connection, zwlr_foreign_toplevel_manager_v1 *manager);
    Toplevel *find(zwlr_foreign_toplevel_handle_v1 *handle);
    const Toplevel *find(quint32 id) const;
    void add(zwlr_foreign_toplevel_handle_v1 *handle);
    void remove(zwlr_foreign_toplevel_handle_v1 *handle);

    static void onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle);
    static void onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *);
    static void onAppId(void *data, zwlr_foreign_toplevel_handle_v1 *handle, const char *appId);
    static void onState(void *data, zwlr_foreign_toplevel_handle_v1 *handle, wl_array *state);
    static void onDone(void *data, zwlr_foreign_toplevel_handle_v1 *handle);
    static void onClosed(void *data, zwlr_foreign_toplevel_handle_v1 *handle);

    wayland::Connection &m_connection;
    zwlr_foreign_toplevel_manager_v1 *m_manager;
    std::vector<Toplevel> m_toplevels;
    quint32 m_nextId = 1;
    quint32 m_refocused = 0;
};

} // namespace kestrova
