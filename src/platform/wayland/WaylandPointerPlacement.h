#pragma once

#include "platform/PointerPlacement.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <deque>
#include <memory>

struct wl_compositor;
struct wl_output;
struct wl_pointer;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace kestrova {

namespace wayland {
class Connection;
}
class SwayConnection;

// The pointer in a Wayland session, where no client may simply ask for it: for a moment a
// transparent surface of ours covers each output in the desktop's overlay layer (wlroots
// compositors, KDE), and the compositor tells it where the pointer enters it; the surfaces go
// again at once, and they never take the keyboard. Where the compositor has no layers for us
// (GNOME) or the seat has no pointer, the position is unknown.
// sway centres the floating windows it manages whatever their own move asks; there a window is
// moved through sway's IPC socket (SWAYSOCK) instead.
class WaylandPointerPlacement : public QObject, public PointerPlacement
{
    Q_OBJECT
public:
    explicit WaylandPointerPlacement(wayland::Connection &connection);
    ~WaylandPointerPlacement() override;

    std::optional<QPoint> pointer() override;
    void moveWindow(QWindow &window, QPoint topLeft) override;

private:
    struct Output
    {
        wl_output *output = nullptr;
        zxdg_output_v1 *xdgOutput = nullptr;
        QPoint position;
    };

    void writeSwayMove();
    void writeSwayCommand(const QByteArray &command);
    void readSwayAnswers(const QByteArray &bytes);
    static void onCapabilities(void *data, wl_seat *seat, quint32 capabilities);
    static void onEnter(void *data, wl_pointer *pointer, quint32 serial, wl_surface *surface, qint32 x, qint32 y);
    static void onLogicalPosition(void *data, zxdg_output_v1 *output, qint32 x, qint32 y);

    wayland::Connection &m_connection;
    wl_compositor *m_compositor = nullptr;
    wl_shm *m_shm = nullptr;
    zwlr_layer_shell_v1 *m_layerShell = nullptr;
    zxdg_output_manager_v1 *m_xdgOutputManager = nullptr;
    wl_seat *m_seat = nullptr;
    wl_pointer *m_pointer = nullptr;
    std::vector<Output> m_outputs;

    // While a probe runs: where the pointer entered which of its surfaces.
    wl_surface *m_enteredSurface = nullptr;
    QPoint m_enteredAt;

    QString m_swaySocketPath;
    std::unique_ptr<SwayConnection> m_sway; // connected at the first move, again after a failure
    std::deque<QByteArray> m_unanswered;    // commands sent, oldest first
    QByteArray m_answers;                   // read, not yet taken apart
    QByteArray m_latest;                    // the move that counts; a newer one replaces it
    QByteArray m_latestStep;                // the step that goes before it
    int m_attempts = 0;                     // of the latest move
};

} // namespace kestrova
