#include "platform/wayland/WaylandPasteboard.h"

#include "platform/wayland/WaylandConnection.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrova {

namespace {

// Text types in the order we prefer them.
const char *const textMimeTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};
const char secretHintMimeType[] = "x-kde-passwordManagerHint";
// Marks a selection as our own, so we don't read back what we just wrote.
const char ownMimeType[] = "application/x-kestrova-own";
constexpr int readBoundMs = 2000;

// An open file descriptor, closed when it goes.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Writes our text into a reader's pipe without blocking the event loop, then closes it.
class PipeWrite : public QObject
{
public:
    PipeWrite(int fd, QByteArray data)
        : m_fd(fd)
        , m_data(std::move(data))
        , m_notifier(fd, QSocketNotifier::Write)
    {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        connect(&m_notifier, &QSocketNotifier::activated, this, &PipeWrite::writeSome);
        writeSome();
    }

private:
    void writeSome()
    {
        while (m_written < m_data.size()) {
            const ssize_t n = write(m_fd.get(), m_data.constData() + m_written, size_t(m_data.size() - m_written));
            if (n > 0) {
                m_written += n;
                continue;
            }
            if (n < 0 && errno == EAGAIN)
                return; // the reader is behind; go on when it has read
            break;      // the reader went away
        }
        m_notifier.setEnabled(false);
        deleteLater();
    }

    FileDescriptor m_fd;
    QByteArray m_data;
    qsizetype m_written = 0;
    QSocketNotifier m_notifier;
};

// Ends a watch of the pasteboard when destroyed.
class WatchHandle : public QObject
{
public:
    explicit WatchHandle(std::function<void()> end)
        : m_end(std::move(end))
    {
    }
    ~WatchHandle() override { m_end(); }

private:
    std::function<void()> m_end;
};

// Both protocols number their requests alike, so one client serves either, by its interfaces.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE
              && EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE
              && EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY
              && EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION
              && EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY
              && EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER
              && EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY
              && EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE
              && EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// The events of both, in their order.
struct DeviceListener
{
    void (*dataOffer)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*selection)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*finished)(void *data, wl_proxy *device);
    void (*primarySelection)(void *data, wl_proxy *device, wl_proxy *offer);
};
struct OfferListener
{
    void (*offer)(void *data, wl_proxy *offer, const char *mimeType);
};
struct SourceListener
{
    void (*send)(void *data, wl_proxy *source, const char *mimeType, qint32 fd);
    void (*cancelled)(void *data, wl_proxy *source);
};

template<typename Listener>
void listen(wl_proxy *proxy, const Listener &listener, void *data)
{
    wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener *>(&listener)), data);
}

void destroy(wl_proxy *proxy, quint32 opcode)
{
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

void destroyOffer(wl_proxy *offer)
{
    destroy(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
}

void destroySource(wl_proxy *source)
{
    destroy(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
}

void setSelection(wl_proxy *device, wl_proxy *source)
{
    wl_proxy_marshal_flags(device, ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr, wl_proxy_get_version(device), 0,
                           source);
}

} // namespace

struct WaylandPasteboard::Interfaces
{
    const wl_interface *manager;
    const wl_interface *device;
    const wl_interface *source;
};

// One type of the selection coming through a pipe from its owner.
class WaylandPasteboard::Read
{
public:
    Read(int fd, QByteArray *into, std::function<void()> finished)
        : m_fd(fd)
        , m_into(into)
        , m_notifier(fd, QSocketNotifier::Read)
        , m_finished(std::move(finished))
    {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { readSome(); });
    }

    bool isDone() const { return m_done; }
    bool isTooLarge() const { return m_tooLarge; }

private:
    void readSome()
    {
        char buffer[65536];
        while (true) {
            const ssize_t n = read(m_fd.get(), buffer, sizeof buffer);
            if (n > 0) {
                if (m_into->size() + n > maxTextBytes) {
                    m_tooLarge = true;
                    return finish();
                }
                m_into->append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EAGAIN)
                return;
            return finish(); // end of the data, or the owner failed
        }
    }

    void finish()
    {
        m_notifier.setEnabled(false);
        m_done = true;
        m_finished();
    }

    FileDescriptor m_fd;
    QByteArray *m_into;
    QSocketNotifier m_notifier;
    std::function<void()> m_finished;
    bool m_done = false;
    bool m_tooLarge = false;
};

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::create(wayland::Connection &connection, Protocol protocol)
{
    static const Interfaces ext{&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
                                &ext_data_control_source_v1_interface};
    static const Interfaces wlr{&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
                                &zwlr_data_control_source_v1_interface};
    const Interfaces &interfaces = protocol == Protocol::Ext ? ext : wlr;
    if (!connection.seat())
        return nullptr;
    auto *manager = static_cast<wl_proxy *>(connection.bind(interfaces.manager, 1));
    if (!manager)
        return nullptr;
    std::unique_ptr<WaylandPasteboard> pasteboard(new WaylandPasteboard(connection, interfaces, manager));
    connection.roundtrip(); // the current selection, so what was copied before is not new
    return pasteboard;
}

WaylandPasteboard::WaylandPasteboard(wayland::Connection &connection, const Interfaces &interfaces, wl_proxy *manager)
    : m_connection(connection)
    , m_interfaces(interfaces)
    , m_manager(manager)
{
    static const DeviceListener listener = {&WaylandPasteboard::onDataOffer, &WaylandPasteboard::onSelection,
                                            &WaylandPasteboard::onFinished, &WaylandPasteboard::onPrimarySelection};
    m_device = wl_proxy_marshal_flags(m_manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, m_interfaces.device,
                                      wl_proxy_get_version(m_manager), 0, nullptr, m_connection.seat());
    listen(m_device, listener, this);
}

WaylandPasteboard::~WaylandPasteboard()
{
    m_reads.clear();
    if (m_connection.isBroken())
        return;
    for (const Offer &offer : m_offers)
        destroyOffer(offer.offer);
    if (m_source)
        destroySource(m_source);
    if (m_device)
        destroy(m_device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
    destroy(m_manager, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
    m_connection.flush();
}

WaylandPasteboard::Offer *WaylandPasteboard::findOffer(wl_proxy *offer)
{
    const auto found = std::find_if(m_offers.begin(), m_offers.end(), [offer](const Offer &o) { return o.offer == offer; });
    return found == m_offers.end() ? nullptr : &*found;
}

void WaylandPasteboard::dropOffer(wl_proxy *offer)
{
    const auto found = std::find_if(m_offers.begin(), m_offers.end(), [offer](const Offer &o) { return o.offer == offer; });
    if (found == m_offers.end())
        return;
    destroyOffer(found->offer);
    m_offers.erase(found);
}

void WaylandPasteboard::onDataOffer(void *data, wl_proxy *, wl_proxy *offer)
{
    static const OfferListener listener = {&WaylandPasteboard::onOfferMime};
    auto *self = static_cast<WaylandPasteboard *>(data);
    self->m_offers.push_back({offer, {}});
    listen(offer, listener, self);
}

void WaylandPasteboard::onOfferMime(void *data, wl_proxy *offer, const char *mimeType)
{
    if (Offer *found = static_cast<WaylandPasteboard *>(data)->findOffer(offer))
        found->mimeTypes.append(QString::fromUtf8(mimeType));
}

void WaylandPasteboard::onSelection(void *data, wl_proxy *, wl_proxy *offer)
{
    static_cast<WaylandPasteboard *>(data)->selectionChanged(offer);
}

void WaylandPasteboard::onPrimarySelection(void *data, wl_proxy *,
                                           wl_proxy *offer)
{
    // Only the clipboard is recorded; the primary selection's offer is not needed.
    if (offer)
        static_cast<WaylandPasteboard *>(data)->dropOffer(offer);
}

void WaylandPasteboard::onFinished(void *data, wl_proxy *device)
{
    auto *self = static_cast<WaylandPasteboard *>(data);
    destroy(device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
    self->m_device = nullptr;
}

void WaylandPasteboard::selectionChanged(wl_proxy *offer)
{
    // Every older offer is dead now; a read still going belongs to one of them.
    m_reads.clear();
    ++m_generation;
    for (auto it = m_offers.begin(); it != m_offers.end();) {
        if (it->offer == offer) {
            ++it;
            continue;
        }
        destroyOffer(it->offer);
        it = m_offers.erase(it);
    }
    const Offer *current = offer ? findOffer(offer) : nullptr;
    if (!current)
        return takeContents(std::nullopt, false);
    if (current->mimeTypes.contains(QLatin1String(ownMimeType))) {
        // Our own write, already counted; told now that it is the selection.
        if (m_changed)
            m_changed(PasteboardChange{m_text, false});
        return;
    }
    const auto textType = std::find_if(std::begin(textMimeTypes), std::end(textMimeTypes), [current](const char *type) {
        return current->mimeTypes.contains(QLatin1String(type));
    });
    if (textType == std::end(textMimeTypes))
        return takeContents(std::nullopt, false);

    m_readText.clear();
    m_readHint.clear();
    const quint64 generation = m_generation;
    startRead(offer, QString::fromLatin1(*textType), &m_readText);
    if (current->mimeTypes.contains(QLatin1String(secretHintMimeType)))
        startRead(offer, QString::fromLatin1(secretHintMimeType), &m_readHint);
    m_connection.flush();
    if (m_reads.empty())
        return takeContents(std::nullopt, false);
    // An owner that never closes its end: the change counts, without text.
    QTimer::singleShot(readBoundMs, this, [this, generation] {
        if (generation != m_generation || m_reads.empty())
            return;
        m_reads.clear();
        takeContents(std::nullopt, false);
    });
}

void WaylandPasteboard::startRead(wl_proxy *offer, const QString &mimeType, QByteArray *into)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr, wl_proxy_get_version(offer), 0,
                           mimeType.toUtf8().constData(), fds[1]);
    close(fds[1]); // the request carried a duplicate
    m_reads.push_back(std::make_unique<Read>(fds[0], into, [this] { readFinished(); }));
}

void WaylandPasteboard::readFinished()
{
    if (!std::all_of(m_reads.cbegin(), m_reads.cend(), [](const auto &read) { return read->isDone(); }))
        return;
    const bool tooLarge = std::any_of(m_reads.cbegin(), m_reads.cend(), [](const auto &read) { return read->isTooLarge(); });
    const bool secret = m_readHint.trimmed() == "secret";
    std::optional<QString> text;
    if (!tooLarge)
        text = QString::fromUtf8(m_readText);
    // Not from inside the read's own handler, which deleting the reads would pull from under it.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, text, secret, generation] {
        if (generation != m_generation)
            return;
        m_reads.clear();
        takeContents(text, secret);
    });
}

void WaylandPasteboard::takeContents(std::optional<QString> text, bool secret)
{
    m_text = std::move(text);
    m_secret = secret;
    ++m_changeCount;
    if (m_changed)
        m_changed(PasteboardChange{m_text, m_secret});
}

std::unique_ptr<QObject> WaylandPasteboard::watchChanges(ChangeHandler changed)
{
    m_changed = std::move(changed);
    return std::make_unique<WatchHandle>([this] { m_changed = nullptr; });
}

void WaylandPasteboard::clearContents()
{
    dropSource();
    if (m_device)
        setSelection(m_device, nullptr);
    m_connection.flush();
    m_text.reset();
    m_secret = false;
    ++m_changeCount;
}

void WaylandPasteboard::setString(const QString &text)
{
    offerOwnSource(text.toUtf8());
    m_text = text;
    m_secret = false;
    ++m_changeCount;
}

void WaylandPasteboard::offerOwnSource(const QByteArray &text)
{
    static const SourceListener listener = {&WaylandPasteboard::onSend, &WaylandPasteboard::onCancelled};
    dropSource();
    if (!m_device)
        return;
    m_source = wl_proxy_marshal_flags(m_manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, m_interfaces.source,
                                      wl_proxy_get_version(m_manager), 0, nullptr);
    listen(m_source, listener, this);
    const auto offer = [this](const char *type) {
        wl_proxy_marshal_flags(m_source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, wl_proxy_get_version(m_source), 0,
                               type);
    };
    for (const char *type : textMimeTypes)
        offer(type);
    offer(ownMimeType);
    m_sourceText = text;
    setSelection(m_device, m_source);
    m_connection.flush();
}

void WaylandPasteboard::dropSource()
{
    if (!m_source)
        return;
    destroySource(m_source);
    m_source = nullptr;
    m_sourceText.clear();
}

void WaylandPasteboard::onSend(void *data, wl_proxy *source, const char *, qint32 fd)
{
    auto *self = static_cast<WaylandPasteboard *>(data);
    if (source != self->m_source) {
        close(fd);
        return;
    }
    (new PipeWrite(fd, self->m_sourceText))->setParent(self); // deletes itself once written
}

void WaylandPasteboard::onCancelled(void *data, wl_proxy *source)
{
    auto *self = static_cast<WaylandPasteboard *>(data);
    if (source == self->m_source)
        self->m_source = nullptr;
    destroySource(source);
}

} // namespace kestrova
