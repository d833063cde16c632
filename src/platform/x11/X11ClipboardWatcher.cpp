#include "platform/x11/X11ClipboardWatcher.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

namespace {

using Clock = std::chrono::steady_clock;
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Reads in flight at once, each answered into a property of its own.
constexpr int propertyCount = 16;
constexpr uint32_t wholeProperty = UINT32_MAX / 4;

struct Atoms
{
    xcb_atom_t clipboard, targets, incr, secretHint;
    // Text targets in the order we prefer them; STRING is Latin-1, the others UTF-8.
    std::array<xcb_atom_t, 5> text;
    xcb_atom_t latin1;
    std::array<xcb_atom_t, propertyCount> properties;
};

std::optional<Atoms> internAtoms(xcb_connection_t *c)
{
    std::vector<std::string> names{"CLIPBOARD", "TARGETS", "INCR", "x-kde-passwordManagerHint",
                                   "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain"};
    for (int i = 0; i < propertyCount; ++i)
        names.push_back("KESTROVA_CLIPBOARD_" + std::to_string(i));
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const std::string &name : names)
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
        if (!reply)
            return std::nullopt;
        atoms.push_back(reply->atom);
    }
    Atoms a{};
    a.clipboard = atoms[0];
    a.targets = atoms[1];
    a.incr = atoms[2];
    a.secretHint = atoms[3];
    for (size_t i = 0; i < a.text.size(); ++i)
        a.text[i] = atoms[4 + i];
    a.latin1 = atoms[6];
    for (int i = 0; i < propertyCount; ++i)
        a.properties[size_t(i)] = atoms[9 + size_t(i)];
    return a;
}

} // namespace

class X11ClipboardWatcher::Reader
{
public:
    using Deliver = std::function<void(const ClipboardContents &, bool read)>;

    static std::unique_ptr<Reader> open(const QByteArray &display);
    Reader(xcb_connection_t *connection, xcb_window_t window, const Atoms &atoms, uint8_t xfixesEvent);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    void run();
    void stop();
    void setReading(bool on) { m_reading = on; }
    std::future<ClipboardContents> requestRead();

    Deliver deliver;

private:
    struct Read
    {
        enum class Step { Targets, Hint, Text, Incr };
        Step step = Step::Targets;
        bool done = false;
        bool read = true;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        int property = -1;
        xcb_atom_t target = XCB_NONE;
        std::vector<xcb_atom_t> targets;
        QByteArray data;
        Clock::time_point deadline;
        Clock::time_point giveUp;
        ClipboardContents contents;
        std::optional<std::promise<ClipboardContents>> answer; // a lookup, not a change
    };

    void handle(xcb_generic_event_t *event, bool superseded);
    void changeSeen(const xcb_xfixes_selection_notify_event_t &event, bool superseded);
    void selectionNotified(const xcb_selection_notify_event_t &event);
    void propertyNotified(const xcb_property_notify_event_t &event);
    void begin(Read &read);
    void ask(Read &read, xcb_atom_t target, Read::Step step);
    void askText(Read &read);
    void takeText(Read &read, xcb_atom_t type);
    void finish(Read &read);
    void expire(Clock::time_point now);
    void flush();
    void takeLookups();
    int msToNextDeadline() const;
    Read *readAnswering(const xcb_selection_notify_event_t &event);
    Reply<xcb_get_property_reply_t> takeProperty(const Read &read);

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    Atoms m_atoms;
    uint8_t m_xfixesEvent;
    int m_wake;
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_lookupsMutex;
    std::vector<std::promise<ClipboardContents>> m_lookupRequests; // guarded by m_lookupsMutex
    // Thread-side state below.
    std::list<Read> m_changes; // told in this order
    std::list<Read> m_lookups;
    std::array<bool, propertyCount> m_busy{};
    int m_nextProperty = 0;
    xcb_timestamp_t m_lastTime = XCB_CURRENT_TIME;
};

std::unique_ptr<X11ClipboardWatcher::Reader> X11ClipboardWatcher::Reader::open(const QByteArray &display)
{
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const Reply<xcb_xfixes_query_version_reply_t> version(
        xfixes && xfixes->present ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr)
                                  : nullptr,
        &std::free);
    const std::optional<Atoms> atoms = version ? internAtoms(c) : std::nullopt;
    if (!atoms) {
        xcb_disconnect(c);
        return nullptr;
    }
    const xcb_window_t window = xcb_generate_id(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE; // INCR chunks arrive as property changes
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_xfixes_select_selection_input(c, window, atoms->clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    return std::make_unique<Reader>(c, window, *atoms, xfixes->first_event);
}

X11ClipboardWatcher::Reader::Reader(xcb_connection_t *connection, xcb_window_t window, const Atoms &atoms,
                                    uint8_t xfixesEvent)
    : m_connection(connection)
    , m_window(window)
    , m_atoms(atoms)
    , m_xfixesEvent(xfixesEvent)
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

X11ClipboardWatcher::Reader::~Reader()
{
    for (std::promise<ClipboardContents> &request : m_lookupRequests)
        request.set_value({});
    for (Read &lookup : m_lookups)
        lookup.answer->set_value({});
    xcb_disconnect(m_connection);
    if (m_wake >= 0)
        ::close(m_wake);
}

void X11ClipboardWatcher::Reader::stop()
{
    m_stop = true;
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
}

std::future<ClipboardContents> X11ClipboardWatcher::Reader::requestRead()
{
    std::promise<ClipboardContents> request;
    std::future<ClipboardContents> answer = request.get_future();
    {
        const std::lock_guard lock(m_lookupsMutex);
        m_lookupRequests.push_back(std::move(request));
    }
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    return answer;
}

void X11ClipboardWatcher::Reader::run()
{
    std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(m_connection), POLLIN, 0}, pollfd{m_wake, POLLIN, 0}};
    while (!m_stop && !xcb_connection_has_error(m_connection)) {
        takeLookups();
        // Take every event already there first: a change followed by another in the same batch
        // is gone from its owner, so it is told unread instead of asked for.
        std::vector<Reply<xcb_generic_event_t>> batch;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            batch.emplace_back(event, &std::free);
        for (size_t i = 0; i < batch.size(); ++i) {
            bool superseded = false;
            for (size_t j = i + 1; j < batch.size() && !superseded; ++j)
                superseded = (batch[j]->response_type & 0x7f) == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY;
            handle(batch[i].get(), superseded);
        }
        expire(Clock::now());
        flush();
        xcb_flush(m_connection);
        if (!batch.empty())
            continue; // the replies read meanwhile may have queued more events
        poll(fds.data(), fds.size(), msToNextDeadline());
        uint64_t wakes = 0;
        (void)!::read(m_wake, &wakes, sizeof wakes);
    }
    for (std::list<Read> *reads : {&m_changes, &m_lookups})
        for (Read &read : *reads)
            if (!read.done)
                finish(read);
    flush();
}

void X11ClipboardWatcher::Reader::takeLookups()
{
    std::vector<std::promise<ClipboardContents>> requests;
    {
        const std::lock_guard lock(m_lookupsMutex);
        requests.swap(m_lookupRequests);
    }
    for (std::promise<ClipboardContents> &request : requests) {
        Read &lookup = m_lookups.emplace_back();
        lookup.answer = std::move(request);
        lookup.time = m_lastTime;
        begin(lookup);
    }
}

void X11ClipboardWatcher::Reader::handle(xcb_generic_event_t *event, bool superseded)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
        changeSeen(*reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event), superseded);
    else if (type == XCB_SELECTION_NOTIFY)
        selectionNotified(*reinterpret_cast<xcb_selection_notify_event_t *>(event));
    else if (type == XCB_PROPERTY_NOTIFY)
        propertyNotified(*reinterpret_cast<xcb_property_notify_event_t *>(event));
}

void X11ClipboardWatcher::Reader::changeSeen(const xcb_xfixes_selection_notify_event_t &event, bool superseded)
{
    m_lastTime = event.selection_timestamp;
    Read &change = m_changes.emplace_back();
    change.time = event.selection_timestamp;
    change.read = m_reading;
    const bool owned = event.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && event.owner != XCB_NONE;
    if (!change.read || !owned || superseded)
        finish(change);
    else
        begin(change);
}

void X11ClipboardWatcher::Reader::begin(Read &read)
{
    for (int i = 0; i < propertyCount && read.property < 0; ++i) {
        const int candidate = (m_nextProperty + i) % propertyCount;
        if (!m_busy[size_t(candidate)])
            read.property = candidate;
    }
    if (read.property < 0) {
        finish(read);
        return;
    }
    m_busy[size_t(read.property)] = true;
    m_nextProperty = (read.property + 1) % propertyCount; // a late answer lands where nobody reads yet
    const Clock::time_point now = Clock::now();
    read.deadline = now + std::chrono::milliseconds(answerLimitMs);
    read.giveUp = now + std::chrono::milliseconds(transferLimitMs);
    ask(read, m_atoms.targets, Read::Step::Targets);
}

void X11ClipboardWatcher::Reader::ask(Read &read, xcb_atom_t target, Read::Step step)
{
    read.target = target;
    read.step = step;
    xcb_convert_selection(m_connection, m_window, m_atoms.clipboard, target, m_atoms.properties[size_t(read.property)],
                          read.time);
}

X11ClipboardWatcher::Reader::Read *X11ClipboardWatcher::Reader::readAnswering(const xcb_selection_notify_event_t &event)
{
    for (std::list<Read> *reads : {&m_changes, &m_lookups}) {
        for (Read &read : *reads) {
            if (read.done || read.step == Read::Step::Incr || read.target != event.target || read.time != event.time)
                continue;
            if (event.property == XCB_NONE || event.property == m_atoms.properties[size_t(read.property)])
                return &read;
        }
    }
    return nullptr;
}

Reply<xcb_get_property_reply_t> X11ClipboardWatcher::Reader::takeProperty(const Read &read)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        m_connection, 1, m_window, m_atoms.properties[size_t(read.property)], XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty);
    return {xcb_get_property_reply(m_connection, cookie, nullptr), &std::free};
}

void X11ClipboardWatcher::Reader::selectionNotified(const xcb_selection_notify_event_t &event)
{
    Read *read = event.requestor == m_window ? readAnswering(event) : nullptr;
    if (!read)
        return; // a late answer to a read given up
    if (event.property == XCB_NONE) { // refused
        if (read->step == Read::Step::Targets)
            ask(*read, m_atoms.text[0], Read::Step::Text); // an owner that lists no targets may still give text
        else if (read->step == Read::Step::Hint)
            askText(*read);
        else
            finish(*read);
        return;
    }
    const Reply<xcb_get_property_reply_t> property = takeProperty(*read);
    if (!property) {
        finish(*read);
        return;
    }
    const char *bytes = static_cast<const char *>(xcb_get_property_value(property.get()));
    const int length = xcb_get_property_value_length(property.get());
    switch (read->step) {
    case Read::Step::Targets:
        if (property->format == 32) {
            const auto *atoms = reinterpret_cast<const xcb_atom_t *>(bytes);
            read->targets.assign(atoms, atoms + length / 4);
        }
        if (std::find(read->targets.begin(), read->targets.end(), m_atoms.secretHint) != read->targets.end())
            ask(*read, m_atoms.secretHint, Read::Step::Hint);
        else
            askText(*read);
        break;
    case Read::Step::Hint:
        if (QByteArray(bytes, length).trimmed() == "secret") {
            read->contents.secret = true;
            finish(*read);
        } else {
            askText(*read);
        }
        break;
    case Read::Step::Text:
        if (property->type == m_atoms.incr) {
            // Taking the property told the owner to start; each chunk is a new value of it.
            read->step = Read::Step::Incr;
            read->deadline = Clock::now() + std::chrono::milliseconds(answerLimitMs);
            break;
        }
        read->data = QByteArray(bytes, length);
        takeText(*read, property->type);
        break;
    case Read::Step::Incr:
        break;
    }
}

void X11ClipboardWatcher::Reader::propertyNotified(const xcb_property_notify_event_t &event)
{
    if (event.window != m_window || event.state != XCB_PROPERTY_NEW_VALUE)
        return;
    for (std::list<Read> *reads : {&m_changes, &m_lookups}) {
        for (Read &read : *reads) {
            if (read.done || read.step != Read::Step::Incr || m_atoms.properties[size_t(read.property)] != event.atom)
                continue;
            const Reply<xcb_get_property_reply_t> chunk = takeProperty(read);
            const int length = chunk ? xcb_get_property_value_length(chunk.get()) : 0;
            if (!chunk || length == 0) {
                takeText(read, chunk ? chunk->type : XCB_NONE);
                return;
            }
            read.data.append(static_cast<const char *>(xcb_get_property_value(chunk.get())), length);
            read.deadline = Clock::now() + std::chrono::milliseconds(answerLimitMs);
            return;
        }
    }
}

void X11ClipboardWatcher::Reader::askText(Read &read)
{
    for (const xcb_atom_t target : m_atoms.text) {
        if (std::find(read.targets.begin(), read.targets.end(), target) != read.targets.end()) {
            ask(read, target, Read::Step::Text);
            return;
        }
    }
    finish(read); // no text among the targets
}

void X11ClipboardWatcher::Reader::takeText(Read &read, xcb_atom_t type)
{
    const bool latin1 = read.target == m_atoms.latin1 || type == m_atoms.latin1;
    read.contents.text = latin1 ? QString::fromLatin1(read.data) : QString::fromUtf8(read.data);
    read.data.clear();
    finish(read);
}

void X11ClipboardWatcher::Reader::finish(Read &read)
{
    read.done = true;
    if (read.property >= 0)
        m_busy[size_t(read.property)] = false;
}

void X11ClipboardWatcher::Reader::expire(Clock::time_point now)
{
    for (std::list<Read> *reads : {&m_changes, &m_lookups}) {
        for (Read &read : *reads) {
            if (read.done || (now < read.deadline && now < read.giveUp))
                continue;
            if (reads == &m_changes)
                std::fprintf(stderr, "kestrova: the clipboard's owner did not answer within %d ms; "
                                     "that copy is left out of the history\n", answerLimitMs);
            read.contents = {};
            finish(read);
        }
    }
}

void X11ClipboardWatcher::Reader::flush()
{
    while (!m_changes.empty() && m_changes.front().done) {
        deliver(m_changes.front().contents, m_changes.front().read);
        m_changes.pop_front();
    }
    for (auto it = m_lookups.begin(); it != m_lookups.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        it->answer->set_value(it->contents);
        it = m_lookups.erase(it);
    }
}

int X11ClipboardWatcher::Reader::msToNextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const std::list<Read> *reads : {&m_changes, &m_lookups})
        for (const Read &read : *reads)
            if (!read.done)
                next = std::min({next.value_or(read.deadline), read.deadline, read.giveUp});
    if (!next)
        return -1; // nothing awaited: sleep until the server or the main thread speaks
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return int(std::max<decltype(left)>(left, 0));
}

std::unique_ptr<X11ClipboardWatcher> X11ClipboardWatcher::create(const QByteArray &display)
{
    std::unique_ptr<Reader> reader = Reader::open(display);
    if (!reader)
        return nullptr;
    return std::unique_ptr<X11ClipboardWatcher>(new X11ClipboardWatcher(std::move(reader)));
}

X11ClipboardWatcher::X11ClipboardWatcher(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{
    m_reader->deliver = [this](const ClipboardContents &contents, bool read) {
        QMetaObject::invokeMethod(this, [this, contents, read] { emit changed(contents, read); }, Qt::QueuedConnection);
    };
    m_thread = std::thread([reader = m_reader.get()] { reader->run(); });
}

X11ClipboardWatcher::~X11ClipboardWatcher()
{
    m_reader->stop();
    m_thread.join();
}

void X11ClipboardWatcher::setReading(bool on)
{
    m_reader->setReading(on);
}

ClipboardContents X11ClipboardWatcher::readNow()
{
    std::future<ClipboardContents> answer = m_reader->requestRead();
    // A little beyond the thread's own limit: it gives up first and answers.
    if (answer.wait_for(std::chrono::milliseconds(answerLimitMs + 50)) != std::future_status::ready)
        return {};
    return answer.get();
}

} // namespace kestrova
