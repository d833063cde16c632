// Latency of the paste menu in a Wayland session (wlroots), on a running Kestrova
// (bench/wayland_paste_latency.sh sets up a headless sway, the library, the history and a
// Wayland-native front application). This program types the user's keys itself through a
// virtual keyboard of its own and watches what matters:
//   ShortcutToPanel: the shortcut's key press (sway's binding runs "kestrova menu") → the panel
//                    on screen (the compositor lists its window as a new toplevel);
//   ReturnToText:    Return on an entry → the text in the front application, which stamps every
//                    change of its text with the monotonic clock in KESTROVA_FRONT_STAMPS.
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <benchmark/benchmark.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Session
{
public:
    Session()
    {
        m_display = wl_display_connect(nullptr);
        const char *stamps = std::getenv("KESTROVA_FRONT_STAMPS");
        if (!m_display || !stamps)
            return;
        m_stamps = stamps;
        static const wl_registry_listener registryListener = {&Session::onGlobal, &Session::onGlobalRemove};
        wl_registry_add_listener(wl_display_get_registry(m_display), &registryListener, this);
        wl_display_roundtrip(m_display);
        if (!m_seat || !m_keyboardManager || !m_toplevels)
            return;
        static const zwlr_foreign_toplevel_manager_v1_listener toplevelListener = {&Session::onToplevel,
                                                                                   &Session::onFinished};
        zwlr_foreign_toplevel_manager_v1_add_listener(m_toplevels, &toplevelListener, this);
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_keyboardManager, m_seat);
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names = {nullptr, nullptr, "us", nullptr, nullptr};
        m_keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_context_unref(context);
        char *text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        const bool written = fd >= 0 && write(fd, text, size) == ssize_t(size);
        std::free(text);
        if (!written)
            return;
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        close(fd);
        wl_display_roundtrip(m_display);
        m_ok = true;
    }

    bool ok() const { return m_ok; }
    bool panelShown() const { return m_panelShown; }

    // Presses Shift+Super+V and lets go of it; true once the panel is on screen, with the times.
    bool pressShortcut(Clock::time_point &pressed, Clock::time_point &shown)
    {
        press({"Super_L", "Shift_L", "v"}, true);
        pressed = Clock::now();
        const bool ok = waitFor([this] { return m_panelShown; }, 3000);
        shown = Clock::now();
        press({"Super_L", "Shift_L", "v"}, false);
        return ok;
    }

    void tap(const char *key)
    {
        press({key}, true);
        press({key}, false);
    }

    bool waitPanelGone() { return waitFor([this] { return !m_panelShown; }, 3000); }

    // Waits until the front application stamps a non-empty text later than since (monotonic
    // seconds); that stamp, or 0 when the time ran out.
    double waitStamp(double since, int timeoutMs)
    {
        double when = 0;
        waitFor(
            [&] {
                when = lastStamp();
                return when > since;
            },
            timeoutMs, 1);
        return when > since ? when : 0;
    }

private:
    // Presses (or releases, in the other order) the keys, with the modifiers they set.
    void press(const std::vector<const char *> &keys, bool down)
    {
        std::vector<const char *> order = keys;
        if (!down)
            std::reverse(order.begin(), order.end());
        for (const char *name : order) {
            const xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
            zwp_virtual_keyboard_v1_key(m_keyboard, m_time++, keycode(sym) - 8,
                                        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            const char *modifier = sym == XKB_KEY_Super_L ? XKB_MOD_NAME_LOGO
                                   : sym == XKB_KEY_Shift_L ? XKB_MOD_NAME_SHIFT
                                                            : nullptr;
            if (!modifier)
                continue;
            const xkb_mod_mask_t bit = 1u << xkb_keymap_mod_get_index(m_keymap, modifier);
            m_modifiers = down ? m_modifiers | bit : m_modifiers & ~bit;
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_modifiers, 0, 0, 0);
        }
        wl_display_flush(m_display);
    }

    xkb_keycode_t keycode(xkb_keysym_t sym) const
    {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= xkb_keymap_max_keycode(m_keymap); ++code) {
            const xkb_keysym_t *syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &syms);
            if (std::find(syms, syms + count, sym) != syms + count)
                return code;
        }
        return 8;
    }

    // Dispatches the compositor's events until done() or the time is up; polls done() at least
    // every pollMs (for what arrives by file instead of by event).
    bool waitFor(const std::function<bool()> &done, int timeoutMs, int pollMs = 50)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            while (wl_display_prepare_read(m_display) != 0)
                wl_display_dispatch_pending(m_display);
            wl_display_flush(m_display);
            pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
            if (::poll(&fd, 1, int(std::min<long>(left, pollMs))) > 0)
                wl_display_read_events(m_display);
            else
                wl_display_cancel_read(m_display);
            wl_display_dispatch_pending(m_display);
        }
        return true;
    }

    double lastStamp() const
    {
        std::FILE *file = std::fopen(m_stamps.c_str(), "r");
        if (!file)
            return 0;
        double when = 0, t = 0;
        long length = 0;
        while (std::fscanf(file, "%lf %ld", &t, &length) == 2) {
            if (length > 0)
                when = t;
        }
        std::fclose(file);
        return when;
    }

    static void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
    {
        auto *self = static_cast<Session *>(data);
        if (!self->m_seat && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->m_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
            self->m_keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0)
            self->m_toplevels = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 3));
    }
    static void onGlobalRemove(void *, wl_registry *, uint32_t) {}

    static void onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            [](void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {},
            [](void *d, zwlr_foreign_toplevel_handle_v1 *h, const char *appId) {
                auto *self = static_cast<Session *>(d);
                if (strcasecmp(appId, "kestrova") == 0) {
                    self->m_panel = h;
                    self->m_panelShown = true;
                }
            },
            [](void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {},
            [](void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {},
            [](void *, zwlr_foreign_toplevel_handle_v1 *, wl_array *) {},
            [](void *, zwlr_foreign_toplevel_handle_v1 *) {},
            [](void *d, zwlr_foreign_toplevel_handle_v1 *h) {
                auto *self = static_cast<Session *>(d);
                if (h == self->m_panel) {
                    self->m_panel = nullptr;
                    self->m_panelShown = false;
                }
                zwlr_foreign_toplevel_handle_v1_destroy(h);
            },
            [](void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {},
        };
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, data);
    }
    static void onFinished(void *, zwlr_foreign_toplevel_manager_v1 *) {}

    wl_display *m_display = nullptr;
    wl_seat *m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *m_keyboardManager = nullptr;
    zwlr_foreign_toplevel_manager_v1 *m_toplevels = nullptr;
    zwp_virtual_keyboard_v1 *m_keyboard = nullptr;
    xkb_keymap *m_keymap = nullptr;
    xkb_mod_mask_t m_modifiers = 0;
    uint32_t m_time = 1;
    zwlr_foreign_toplevel_handle_v1 *m_panel = nullptr;
    bool m_panelShown = false;
    std::string m_stamps;
    bool m_ok = false;
};

Session &session()
{
    static Session instance;
    return instance;
}

int repetitions()
{
    const char *wanted = std::getenv("BENCH_REPETITIONS");
    return wanted ? std::max(1, std::atoi(wanted)) : 40;
}

void BM_ShortcutToPanel(benchmark::State &state)
{
    if (!session().ok())
        return state.SkipWithError("no Wayland session with a virtual keyboard and a toplevel list");
    for (auto _ : state) {
        Clock::time_point pressed, shown;
        if (!session().pressShortcut(pressed, shown))
            return state.SkipWithError("the panel did not open: is sway's binding of kestrova menu there?");
        state.SetIterationTime(std::chrono::duration<double>(shown - pressed).count());
        session().tap("Escape");
        session().waitPanelGone();
    }
}
BENCHMARK(BM_ShortcutToPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions())
    ->ReportAggregatesOnly(true);

// Down, Right open the history list with the newest entry selected; the clock runs from Return
// to the text in the front application.
void BM_ReturnToText(benchmark::State &state)
{
    if (!session().ok())
        return state.SkipWithError("no Wayland session with a virtual keyboard and a toplevel list");
    for (auto _ : state) {
        Clock::time_point pressed, shown;
        if (!session().pressShortcut(pressed, shown))
            return state.SkipWithError("the panel did not open");
        session().tap("Down");
        session().tap("Right");
        // steady_clock is CLOCK_MONOTONIC, the front application's clock.
        const Clock::time_point start = Clock::now();
        session().tap("Return");
        const double started = std::chrono::duration<double>(start.time_since_epoch()).count();
        const double arrived = session().waitStamp(started, 3000);
        if (arrived == 0)
            return state.SkipWithError("nothing reached the front application");
        state.SetIterationTime(arrived - started);
        session().waitPanelGone();
        session().tap("F12"); // the front application empties its text
    }
}
BENCHMARK(BM_ReturnToText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions())
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
