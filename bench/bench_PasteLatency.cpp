// Latency of the paste menu as a user feels it, on a running Kestrova (bench/paste_latency.sh
// sets up the desktop, the library, the history and the front application). This program posts
// the user's keys itself with XTest (no xdotool: its sleeps would swamp the figures) and
// watches what matters:
//   ShortcutToPanel: the shortcut's key press → the panel mapped on screen (X events);
//   ReturnToText:    Return on an entry → the text in the front application, which stamps every
//                    change of its text with the monotonic clock in KESTROVA_FRONT_STAMPS.
// Without KESTROVA_FRONT_STAMPS this program's own window is the front application and fetches
// the clipboard itself at the Ctrl+V.
#include <benchmark/benchmark.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class Desk
{
public:
    Desk()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_c);
        m_clipboard = atom("CLIPBOARD");
        m_utf8 = atom("UTF8_STRING");
        m_property = atom("KESTROVA_BENCH_PASTE");
        const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &rootMask);
        if (const char *stamps = std::getenv("KESTROVA_FRONT_STAMPS")) {
            m_stamps = stamps;
            xcb_flush(m_c);
            m_ok = true;
            return;
        }
        m_window = xcb_generate_id(m_c);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, 40, 60, 400, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "kestrova-bench";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof name - 1, name);
        const char cls[] = "kestrova-bench\0KestrovaBench";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof cls, cls);
        // An ordinary application for the window manager: it takes the input focus (WM_HINTS).
        const uint32_t hints[9] = {1 /* InputHint */, 1 /* input */, 0, 0, 0, 0, 0, 0, 0};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
        m_ok = waitFor([&](xcb_generic_event_t *e) { return type(e) == XCB_MAP_NOTIFY; }, 5000);
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

    ~Desk()
    {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_c);
    }

    bool ok() const { return m_ok; }
    // Why the last receivePaste() came back empty.
    const char *failure() const { return m_failure; }

    static uint8_t type(const xcb_generic_event_t *e) { return e->response_type & ~0x80; }

    // Runs until accept(event) is true or the time is up; false on time-out.
    bool waitFor(const std::function<bool(xcb_generic_event_t *)> &accept, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
                track(e);
                const bool done = accept(e);
                std::free(e);
                if (done)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, int(left));
        }
    }

    void key(uint32_t keysym, bool down)
    {
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, keysym), &std::free);
        if (codes && codes.get()[0])
            xcb_test_fake_input(m_c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes.get()[0], XCB_CURRENT_TIME,
                                XCB_NONE, 0, 0, 0);
    }
    void tap(uint32_t keysym)
    {
        key(keysym, true);
        key(keysym, false);
        xcb_flush(m_c);
    }
    void flush() { xcb_flush(m_c); }

    // Presses Shift+Super+V; returns once an override-redirect window maps (the panel), with its id.
    xcb_window_t pressShortcut(Clock::time_point &pressed, Clock::time_point &mapped)
    {
        key(XK_Super_L, true);
        key(XK_Shift_L, true);
        key(XK_v, true);
        xcb_flush(m_c);
        pressed = Clock::now();
        xcb_window_t panel = XCB_NONE;
        waitFor(
            [&](xcb_generic_event_t *e) {
                if (type(e) != XCB_MAP_NOTIFY)
                    return false;
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (!map->override_redirect)
                    return false;
                panel = map->window;
                return true;
            },
            2000);
        mapped = Clock::now();
        key(XK_v, false);
        key(XK_Shift_L, false);
        key(XK_Super_L, false);
        xcb_flush(m_c);
        return panel;
    }

    // A person's pause between letting go of the shortcut and the next key: Kestrova learns
    // that the modifiers went up from the keyboard state events that follow the key events,
    // and a key posted within a millisecond of the release would still carry them.
    void pause(int milliseconds)
    {
        waitFor([](xcb_generic_event_t *) { return false; }, milliseconds);
    }

    bool waitUnmapped(xcb_window_t panel)
    {
        return m_mappedPanel != panel || waitFor([&](xcb_generic_event_t *) { return m_mappedPanel != panel; }, 2000);
    }

    // Waits for the panel to grow beside its rows (a popover with its list).
    bool waitPopover(xcb_window_t panel, int timeoutMs)
    {
        return waitFor(
            [&](xcb_generic_event_t *e) {
                if (type(e) != XCB_CONFIGURE_NOTIFY)
                    return false;
                const auto *c = reinterpret_cast<xcb_configure_notify_event_t *>(e);
                return c->window == panel && c->width > 250;
            },
            timeoutMs);
    }

    // Waits for a Ctrl+V in our window, then fetches the clipboard as the application would;
    // returns the text (empty on time-out).
    std::string receivePaste()
    {
        xcb_timestamp_t when = XCB_CURRENT_TIME;
        const bool pressed = waitFor(
            [&](xcb_generic_event_t *e) {
                if (type(e) != XCB_KEY_PRESS)
                    return false;
                const auto *k = reinterpret_cast<xcb_key_press_event_t *>(e);
                if (!(k->state & XCB_MOD_MASK_CONTROL) || xcb_key_symbols_get_keysym(m_symbols, k->detail, 0) != XK_v)
                    return false;
                when = k->time;
                return true;
            },
            2000);
        if (!pressed) {
            m_failure = "no Ctrl+V reached the front window";
            return {};
        }
        xcb_convert_selection(m_c, m_window, m_clipboard, m_utf8, m_property, when);
        xcb_flush(m_c);
        bool converted = false;
        waitFor(
            [&](xcb_generic_event_t *e) {
                if (type(e) != XCB_SELECTION_NOTIFY)
                    return false;
                converted = reinterpret_cast<xcb_selection_notify_event_t *>(e)->property != XCB_NONE;
                return true;
            },
            2000);
        if (!converted) {
            m_failure = "the clipboard owner refused the text";
            return {};
        }
        Reply<xcb_get_property_reply_t> value(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 1, m_window, m_property, XCB_ATOM_ANY, 0, 1 << 20),
                                   nullptr),
            &std::free);
        if (!value)
            return {};
        return std::string(static_cast<const char *>(xcb_get_property_value(value.get())),
                           size_t(xcb_get_property_value_length(value.get())));
    }

    bool stamped() const { return !m_stamps.empty(); }

    // The monotonic time of the front application's last change to a non-empty text, or 0.
    double lastStamp() const
    {
        std::FILE *file = std::fopen(m_stamps.c_str(), "r");
        if (!file)
            return 0;
        double when = 0;
        double t = 0;
        long length = 0;
        while (std::fscanf(file, "%lf %ld", &t, &length) == 2) {
            if (length > 0)
                when = t;
        }
        std::fclose(file);
        return when;
    }

    // Waits until the front application stamps a non-empty text later than since (monotonic
    // seconds); that stamp, or 0 when the time ran out.
    double waitStamp(double since, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            const double when = lastStamp();
            if (when > since)
                return when;
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
                track(e);
                std::free(e);
            }
            pause(1);
        }
        return 0;
    }

private:
    // Follows the panel's mapping through every wait, so no wait misses what another one read.
    void track(const xcb_generic_event_t *e)
    {
        if (type(e) == XCB_MAP_NOTIFY && reinterpret_cast<const xcb_map_notify_event_t *>(e)->override_redirect)
            m_mappedPanel = reinterpret_cast<const xcb_map_notify_event_t *>(e)->window;
        else if (type(e) == XCB_UNMAP_NOTIFY && reinterpret_cast<const xcb_unmap_notify_event_t *>(e)->window == m_mappedPanel)
            m_mappedPanel = XCB_NONE;
    }

    xcb_atom_t atom(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_key_symbols_t *m_symbols = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0, m_utf8 = 0, m_property = 0;
    xcb_window_t m_mappedPanel = XCB_NONE;
    std::string m_stamps;
    bool m_ok = false;
    const char *m_failure = "";
};

Desk &desk()
{
    static Desk instance;
    return instance;
}

// 40 unless BENCH_REPETITIONS says otherwise.
int repetitions()
{
    const char *wanted = std::getenv("BENCH_REPETITIONS");
    return wanted ? std::max(1, std::atoi(wanted)) : 40;
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ShortcutToPanel(benchmark::State &state)
{
    if (!desk().ok())
        return state.SkipWithError("no X display");
    for (auto _ : state) {
        Clock::time_point pressed, mapped;
        const xcb_window_t panel = desk().pressShortcut(pressed, mapped);
        if (panel == XCB_NONE)
            return state.SkipWithError("the panel did not open: is Kestrova running with its default shortcut?");
        state.SetIterationTime(std::chrono::duration<double>(mapped - pressed).count());
        desk().pause(30);
        desk().tap(XK_Escape);
        desk().waitUnmapped(panel);
    }
}
// The first opening after the start (run first, once): it should cost what later ones do.
// A user's keyboard has typed before the shortcut; ours has not. The first key of a keyboard
// device other than the last one that typed makes the server give the core keyboard that
// device's keymap, and every client reloads its own (1-2 ms in Qt), at whatever key comes
// next: a cost of the change of device, not of the opening. So our keyboard types once first.
void BM_FirstShortcutToPanel(benchmark::State &state)
{
    desk().tap(XK_Shift_L);
    desk().pause(300);
    BM_ShortcutToPanel(state);
}
BENCHMARK(BM_FirstShortcutToPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShortcutToPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions())
    ->ReportAggregatesOnly(true);

// Types a letter (the snippet tree opens with that search and its first match selected), then
// Return; the clock runs from Return to the text in our hands.
void BM_ReturnToText(benchmark::State &state)
{
    if (!desk().ok())
        return state.SkipWithError("no X display");
    for (auto _ : state) {
        Clock::time_point pressed, mapped;
        const xcb_window_t panel = desk().pressShortcut(pressed, mapped);
        if (panel == XCB_NONE)
            return state.SkipWithError("the panel did not open");
        // A key posted the instant the panel maps can come before the panel's keyboard grab and
        // go to this window instead: type it again until the list opens.
        desk().pause(30);
        bool opened = false;
        for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
            desk().tap(XK_s);
            opened = desk().waitPopover(panel, 200);
        }
        if (!opened)
            return state.SkipWithError("no snippet list opened");
        if (desk().stamped()) {
            // steady_clock is CLOCK_MONOTONIC, the clock of Python's time.monotonic().
            const Clock::time_point start = Clock::now();
            desk().tap(XK_Return);
            const double started = std::chrono::duration<double>(start.time_since_epoch()).count();
            const double arrived = desk().waitStamp(started, 2000);
            if (arrived == 0)
                return state.SkipWithError("nothing reached the front application");
            state.SetIterationTime(arrived - started);
            desk().waitUnmapped(panel);
            desk().tap(XK_F12); // the front application empties its text
            continue;
        }
        const Clock::time_point start = Clock::now();
        desk().tap(XK_Return);
        const std::string text = desk().receivePaste();
        const Clock::time_point end = Clock::now();
        if (text.empty())
            return state.SkipWithError(desk().failure());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        desk().waitUnmapped(panel);
        benchmark::DoNotOptimize(milliseconds(end - start));
    }
}
BENCHMARK(BM_ReturnToText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions())
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
