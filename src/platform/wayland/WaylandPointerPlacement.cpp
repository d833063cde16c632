#include "platform/wayland/WaylandPointerPlacement.h"

#include "platform/wayland/WaylandConnection.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSize>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <wayland-client.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <functional>
#include <limits>

namespace kestrova {

namespace {

// One surface over one output for the length of a probe.
struct ProbeSurface
{
    wl_surface *surface = nullptr;
    zwlr_layer_surface_v1 *layer = nullptr;
    wl_buffer *buffer = nullptr;
    QPoint origin; // of its output on the desktop
    quint32 serial = 0;
    QSize size;
    bool configured = false;
};

void onConfigure(void *data, zwlr_layer_surface_v1 *, quint32 serial, quint32 width, quint32 height)
{
    auto *probe = static_cast<ProbeSurface *>(data);
    probe->serial = serial;
    probe->size = QSize(int(width), int(height));
    probe->configured = true;
}

void onClosed(void *, zwlr_layer_surface_v1 *) {}

// A fully transparent buffer of that size: a fresh shared-memory file reads as zeros.
wl_buffer *transparentBuffer(wl_shm *shm, QSize size)
{
    const int stride = size.width() * 4;
    const qint64 bytes = qint64(stride) * size.height();
    if (bytes <= 0 || bytes > std::numeric_limits<qint32>::max())
        return nullptr;
    const int fd = memfd_create("kestrova-pointer", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    wl_buffer *buffer = nullptr;
    if (ftruncate(fd, off_t(bytes)) == 0) {
        wl_shm_pool *pool = wl_shm_create_pool(shm, fd, qint32(bytes));
        buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return buffer;
}

void ignorePointerLeave(void *, wl_pointer *, quint32, wl_surface *) {}
void ignorePointerMotion(void *, wl_pointer *, quint32, wl_fixed_t, wl_fixed_t) {}
void ignorePointerButton(void *, wl_pointer *, quint32, quint32, quint32, quint32) {}
void ignorePointerAxis(void *, wl_pointer *, quint32, quint32, wl_fixed_t) {}
void ignoreSeatName(void *, wl_seat *, const char *) {}
void ignoreLogicalSize(void *, zxdg_output_v1 *, qint32, qint32) {}
void ignoreOutputDone(void *, zxdg_output_v1 *) {}

} // namespace

// sway's IPC socket, a plain Unix socket (Qt's local sockets would bring Qt Network into every
// start). What sway answers goes to received as it arrives.
class SwayConnection
{
public:
    static std::unique_ptr<SwayConnection> open(const QString &path, std::function<void(const QByteArray &)> received)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return nullptr;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return nullptr;
        std::unique_ptr<SwayConnection> connection(new SwayConnection(fd, std::move(received)));
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return nullptr;
        return connection;
    }
    ~SwayConnection() { ::close(m_fd); }
    SwayConnection(const SwayConnection &) = delete;
    SwayConnection &operator=(const SwayConnection &) = delete;

    bool broken() const { return m_broken; }
    void send(const QByteArray &message)
    {
        if (::send(m_fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
            m_broken = true;
    }

private:
    SwayConnection(int fd, std::function<void(const QByteArray &)> received)
        : m_fd(fd)
        , m_answers(fd, QSocketNotifier::Read)
        , m_received(std::move(received))
    {
        QObject::connect(&m_answers, &QSocketNotifier::activated, &m_answers, [this] { read(); });
    }
    void read()
    {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0)
            m_received(QByteArray(buffer, got));
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_broken = true; // sway went away: connect again at the next move
            m_answers.setEnabled(false);
        }
    }

    int m_fd;
    QSocketNotifier m_answers;
    std::function<void(const QByteArray &)> m_received;
    bool m_broken = false;
};

WaylandPointerPlacement::WaylandPointerPlacement(wayland::Connection &connection)
    : m_connection(connection)
{
    m_compositor = static_cast<wl_compositor *>(connection.bind(&wl_compositor_interface, 1));
    m_shm = static_cast<wl_shm *>(connection.bind(&wl_shm_interface, 1));
    m_layerShell = static_cast<zwlr_layer_shell_v1 *>(connection.bind(&zwlr_layer_shell_v1_interface, 1));
    m_xdgOutputManager = static_cast<zxdg_output_manager_v1 *>(connection.bind(&zxdg_output_manager_v1_interface, 1));
    // A seat of our own: its listener is ours to set.
    m_seat = static_cast<wl_seat *>(connection.bind(&wl_seat_interface, 1));
    if (m_seat) {
        static const wl_seat_listener seatListener = {&WaylandPointerPlacement::onCapabilities, &ignoreSeatName};
        wl_seat_add_listener(m_seat, &seatListener, this);
    }
    const QList<void *> outputs = connection.bindAll(&wl_output_interface, 1);
    m_outputs.reserve(size_t(outputs.size()));
    for (void *output : outputs)
        m_outputs.push_back({static_cast<wl_output *>(output), nullptr, {}});
    if (m_xdgOutputManager) {
        static const zxdg_output_v1_listener outputListener = {&WaylandPointerPlacement::onLogicalPosition,
                                                               &ignoreLogicalSize, &ignoreOutputDone};
        for (Output &output : m_outputs) {
            output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, output.output);
            zxdg_output_v1_add_listener(output.xdgOutput, &outputListener, this);
        }
    }
    m_swaySocketPath = QProcessEnvironment::systemEnvironment().value(QStringLiteral("SWAYSOCK"));
    connection.roundtrip(); // the seat's capabilities and the outputs' places
}

WaylandPointerPlacement::~WaylandPointerPlacement()
{
    if (m_connection.isBroken())
        return;
    for (const Output &output : m_outputs) {
        if (output.xdgOutput)
            zxdg_output_v1_destroy(output.xdgOutput);
        wl_output_destroy(output.output);
    }
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_xdgOutputManager)
        zxdg_output_manager_v1_destroy(m_xdgOutputManager);
    if (m_layerShell)
        zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    m_connection.flush();
}

void WaylandPointerPlacement::onCapabilities(void *data, wl_seat *seat, quint32 capabilities)
{
    static const wl_pointer_listener pointerListener = {&WaylandPointerPlacement::onEnter, &ignorePointerLeave,
                                                        &ignorePointerMotion, &ignorePointerButton,
                                                        &ignorePointerAxis,
                                                        // Events of later seat versions than ours.
                                                        nullptr, nullptr, nullptr, nullptr, nullptr};
    auto *self = static_cast<WaylandPointerPlacement *>(data);
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !self->m_pointer) {
        self->m_pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->m_pointer, &pointerListener, self);
    } else if (!hasPointer && self->m_pointer) {
        wl_pointer_destroy(self->m_pointer);
        self->m_pointer = nullptr;
    }
}

void WaylandPointerPlacement::onEnter(void *data, wl_pointer *, quint32, wl_surface *surface, wl_fixed_t x,
                                      wl_fixed_t y)
{
    auto *self = static_cast<WaylandPointerPlacement *>(data);
    self->m_enteredSurface = surface;
    self->m_enteredAt = QPoint(wl_fixed_to_int(x), wl_fixed_to_int(y));
}

void WaylandPointerPlacement::onLogicalPosition(void *data, zxdg_output_v1 *output, qint32 x, qint32 y)
{
    auto *self = static_cast<WaylandPointerPlacement *>(data);
    for (Output &known : self->m_outputs) {
        if (known.xdgOutput == output)
            known.position = QPoint(x, y);
    }
}

std::optional<QPoint> WaylandPointerPlacement::pointer()
{
    // Without the outputs' places only a single output's origin is known.
    const bool placesKnown = m_xdgOutputManager || m_outputs.size() == 1;
    if (!m_layerShell || !m_compositor || !m_shm || !m_pointer || m_outputs.empty() || !placesKnown
        || m_connection.isBroken())
        return std::nullopt;

    static const zwlr_layer_surface_v1_listener layerListener = {&onConfigure, &onClosed};
    std::vector<ProbeSurface> probes(m_outputs.size());
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        ProbeSurface &probe = probes[i];
        probe.origin = m_outputs[i].position;
        probe.surface = wl_compositor_create_surface(m_compositor);
        probe.layer = zwlr_layer_shell_v1_get_layer_surface(m_layerShell, probe.surface, m_outputs[i].output,
                                                            ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "kestrova-pointer");
        zwlr_layer_surface_v1_add_listener(probe.layer, &layerListener, &probe);
        zwlr_layer_surface_v1_set_anchor(probe.layer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
                                             | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(probe.layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(probe.layer, 0);
        wl_surface_commit(probe.surface);
    }
    m_enteredSurface = nullptr;
    m_connection.roundtrip(); // each surface is given its output's size
    for (ProbeSurface &probe : probes) {
        if (!probe.configured)
            continue;
        zwlr_layer_surface_v1_ack_configure(probe.layer, probe.serial);
        probe.buffer = transparentBuffer(m_shm, probe.size);
        if (!probe.buffer)
            continue;
        wl_surface_attach(probe.surface, probe.buffer, 0, 0);
        wl_surface_commit(probe.surface);
    }
    m_connection.roundtrip(); // they are on screen, and the pointer has entered the one it is over

    std::optional<QPoint> position;
    for (ProbeSurface &probe : probes) {
        if (m_enteredSurface && probe.surface == m_enteredSurface)
            position = probe.origin + m_enteredAt;
        zwlr_layer_surface_v1_destroy(probe.layer);
        wl_surface_destroy(probe.surface);
        if (probe.buffer)
            wl_buffer_destroy(probe.buffer);
    }
    m_enteredSurface = nullptr;
    m_connection.flush();
    return position;
}

void WaylandPointerPlacement::moveWindow(QWindow &window, QPoint topLeft)
{
    if (m_swaySocketPath.isEmpty())
        return;
    const auto move = [&window](QPoint to) {
        return QStringLiteral("[id=%1] move absolute position %2 %3").arg(window.winId()).arg(to.x()).arg(to.y()).toUtf8();
    };
    // Once sway has centred a window that asked for another size, it may hold the window's place
    // apart from where it put the X window, and a move to the place it holds does nothing: a
    // one-pixel step comes first, in a command (and so a change) of its own.
    m_latestStep = move(topLeft + QPoint(1, 0));
    m_latest = move(topLeft);
    m_attempts = 0;
    writeSwayMove();
}

void WaylandPointerPlacement::writeSwayMove()
{
    if (m_sway && m_sway->broken()) {
        m_sway.reset();
        m_unanswered.clear();
        m_answers.clear();
    }
    if (!m_sway)
        m_sway = SwayConnection::open(m_swaySocketPath, [this](const QByteArray &bytes) { readSwayAnswers(bytes); });
    if (!m_sway)
        return;
    ++m_attempts;
    writeSwayCommand(m_latestStep);
    writeSwayCommand(m_latest);
}

void WaylandPointerPlacement::writeSwayCommand(const QByteArray &command)
{
    m_unanswered.push_back(command);
    // i3's IPC framing, which sway speaks: magic, payload length, message type (0: run a command).
    const quint32 header[2] = {quint32(command.size()), 0};
    QByteArray message("i3-ipc");
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(command);
    m_sway->send(message);
}

// A window that sway has not mapped yet matches no criteria: the move is tried again shortly,
// as long as it is the latest one and within a bound.
void WaylandPointerPlacement::readSwayAnswers(const QByteArray &bytes)
{
    constexpr qsizetype headerSize = 6 + 2 * sizeof(quint32);
    constexpr int attemptBound = 50;
    constexpr int retryMs = 10;
    m_answers += bytes;
    while (m_answers.size() >= headerSize) {
        quint32 length = 0;
        std::memcpy(&length, m_answers.constData() + 6, sizeof length);
        if (m_answers.size() < headerSize + qsizetype(length))
            return;
        const QByteArray payload = m_answers.mid(headerSize, length);
        m_answers.remove(0, headerSize + length);
        if (m_unanswered.empty())
            continue;
        const QByteArray command = m_unanswered.front();
        m_unanswered.pop_front();
        const bool ran = QJsonDocument::fromJson(payload).array().at(0).toObject().value(QLatin1String("success")).toBool();
        if (ran || command != m_latest || m_attempts >= attemptBound)
            continue;
        QTimer::singleShot(retryMs, this, [this, command] {
            if (command == m_latest)
                writeSwayMove();
        });
    }
}

} // namespace kestrova
