#include "platform/wayland/WaylandKeySynthesizer.h"

#include "platform/wayland/WaylandActiveWindow.h"
#include "platform/wayland/WaylandConnection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QWindow>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kestrova {

namespace {

constexpr quint32 keyReleased = 0;
constexpr quint32 keyPressed = 1;
constexpr quint32 keymapFormatXkbV1 = 1;

// The modifiers of the stored encoding: their key and their xkb modifier name.
constexpr struct
{
    int bit;
    quint32 keysym;
    const char *modifier;
} modifierKeys[] = {
    {Shortcut::control, XKB_KEY_Control_L, XKB_MOD_NAME_CTRL},
    {Shortcut::shift, XKB_KEY_Shift_L, XKB_MOD_NAME_SHIFT},
    {Shortcut::option, XKB_KEY_Alt_L, XKB_MOD_NAME_ALT},
    {Shortcut::command, XKB_KEY_Super_L, XKB_MOD_NAME_LOGO},
};

// A sealed-off file with the keymap's text, as the compositor maps it.
int keymapFile(const char *text, size_t size)
{
    const int fd = memfd_create("kestrova-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, text + written, size - written);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        written += size_t(n);
    }
    return fd;
}

} // namespace

std::unique_ptr<WaylandKeySynthesizer> WaylandKeySynthesizer::create(wayland::Connection &connection,
                                                                     WaylandActiveWindow *activeWindow)
{
    auto *manager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
        connection.bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
    if (!manager || !connection.seat())
        return nullptr;
    zwp_virtual_keyboard_v1 *keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager,
                                                                                              connection.seat());
    // The keyboard lives on without its manager, which has no destructor request of its own.
    wl_proxy_destroy(reinterpret_cast<wl_proxy *>(manager));
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {nullptr, nullptr, "us", nullptr, nullptr};
    xkb_keymap *keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    std::unique_ptr<WaylandKeySynthesizer> synthesizer(
        new WaylandKeySynthesizer(connection, activeWindow, keyboard, context, keymap));
    if (!keymap || !synthesizer->sendKeymap() || !connection.roundtrip())
        return nullptr;
    return synthesizer;
}

WaylandKeySynthesizer::WaylandKeySynthesizer(wayland::Connection &connection, WaylandActiveWindow *activeWindow,
                                             zwp_virtual_keyboard_v1 *keyboard, xkb_context *context,
                                             xkb_keymap *keymap)
    : m_connection(connection)
    , m_activeWindow(activeWindow)
    , m_keyboard(keyboard)
    , m_context(context)
    , m_keymap(keymap)
{
    m_clock.start();
    m_boundTimer.setSingleShot(true);
    connect(&m_boundTimer, &QTimer::timeout, this, &WaylandKeySynthesizer::check);
    if (m_activeWindow)
        connect(m_activeWindow, &WaylandActiveWindow::activationChanged, this, &WaylandKeySynthesizer::check);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WaylandKeySynthesizer::check);
}

WaylandKeySynthesizer::~WaylandKeySynthesizer()
{
    if (!m_connection.isBroken()) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_connection.flush();
    }
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
}

bool WaylandKeySynthesizer::sendKeymap()
{
    char *text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text)
        return false;
    const size_t size = std::strlen(text) + 1;
    const int fd = keymapFile(text, size);
    std::free(text);
    if (fd < 0)
        return false;
    zwp_virtual_keyboard_v1_keymap(m_keyboard, keymapFormatXkbV1, fd, quint32(size));
    close(fd); // the request carried a duplicate
    return true;
}

void WaylandKeySynthesizer::post(const KeyStroke &stroke, const QList<quint32> &)
{
    m_queue.push_back(stroke);
    if (!m_boundTimer.isActive())
        m_boundTimer.start(m_boundMs);
    check();
}

bool WaylandKeySynthesizer::focusIsBack() const
{
    if (QGuiApplication::focusWindow())
        return false;
    return !m_activeWindow || m_activeWindow->isFocusBack();
}

void WaylandKeySynthesizer::check()
{
    if (m_queue.empty())
        return;
    const bool timedOut = !m_boundTimer.isActive();
    if (!focusIsBack() && !timedOut)
        return;
    m_boundTimer.stop();
    while (!m_queue.empty()) {
        const KeyStroke stroke = m_queue.front();
        m_queue.pop_front();
        if (m_connection.isBroken() || !focusIsBack()) {
            emit notPosted(stroke);
            continue;
        }
        postNow(stroke);
        emit posted(stroke);
    }
}

quint32 WaylandKeySynthesizer::keycodeOf(quint32 keysym) const
{
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= last; ++code) {
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] == keysym)
                return code;
        }
    }
    return 0;
}

void WaylandKeySynthesizer::key(quint32 keycode, bool down)
{
    // The protocol takes evdev codes, which xkb numbers from 8.
    zwp_virtual_keyboard_v1_key(m_keyboard, quint32(m_clock.elapsed()), keycode - 8, down ? keyPressed : keyReleased);
}

void WaylandKeySynthesizer::postNow(const KeyStroke &stroke)
{
    const quint32 code = keycodeOf(stroke.keysym);
    if (!code)
        return;
    quint32 mask = 0;
    QList<quint32> modifiers;
    for (const auto &modifier : modifierKeys) {
        if (!(stroke.modifiers & modifier.bit))
            continue;
        const quint32 modifierCode = keycodeOf(modifier.keysym);
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(m_keymap, modifier.modifier);
        if (!modifierCode || index == XKB_MOD_INVALID)
            continue;
        modifiers.append(modifierCode);
        mask |= 1u << index;
        key(modifierCode, true);
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, mask, 0, 0, 0);
    }
    key(code, true);
    for (auto modifier = modifiers.crbegin(); modifier != modifiers.crend(); ++modifier)
        key(*modifier, false);
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    key(code, false);
    m_connection.flush();
}

} // namespace kestrova
