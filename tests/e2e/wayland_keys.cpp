// Types keys into the focused window of a Wayland session as a keyboard with the standard US
// layout does (the compositor's bindings see them too). Each argument is one key or chord by its
// xkb names: "Down", "Return", "Super+Shift+v". Every key goes up before the next one goes down.
//
// usage: wayland_keys KEY...
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include "wayland_seat_client.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {


struct Key
{
    xkb_keycode_t code;
    xkb_mod_mask_t mask; // the modifier the key sets, 0 for other keys
};

bool findKey(xkb_keymap *keymap, const std::string &name, Key &key)
{
    static const struct
    {
        const char *name;
        const char *modifier;
    } modifiers[] = {{"Shift", XKB_MOD_NAME_SHIFT}, {"Control", XKB_MOD_NAME_CTRL}, {"Ctrl", XKB_MOD_NAME_CTRL},
                     {"Alt", XKB_MOD_NAME_ALT},     {"Super", XKB_MOD_NAME_LOGO}};
    std::string keyName = name;
    key.mask = 0;
    for (const auto &modifier : modifiers) {
        if (strcasecmp(name.c_str(), modifier.name) == 0) {
            keyName = std::string(modifier.name == std::string("Ctrl") ? "Control" : modifier.name) + "_L";
            key.mask = 1u << xkb_keymap_mod_get_index(keymap, modifier.modifier);
        }
    }
    const xkb_keysym_t wanted = xkb_keysym_from_name(keyName.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (wanted == XKB_KEY_NoSymbol)
        return false;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i) {
            if (xkb_keysym_to_lower(syms[i]) == xkb_keysym_to_lower(wanted)) {
                key.code = code;
                return true;
            }
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    SeatClient<zwp_virtual_keyboard_manager_v1> client;
    if (!connectSeatClient(client, zwp_virtual_keyboard_manager_v1_interface, "wayland_keys", "virtual keyboard"))
        return 1;
    wl_display *display = client.display;
    wl_seat *seat = client.seat;
    zwp_virtual_keyboard_manager_v1 *manager = client.manager;
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {nullptr, nullptr, "us", nullptr, nullptr};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size))
        return 1;
    zwp_virtual_keyboard_v1 *keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));

    uint32_t time = 1;
    for (int arg = 1; arg < argc; ++arg) {
        std::vector<Key> chord;
        std::string rest = argv[arg];
        while (!rest.empty()) {
            const size_t plus = rest.find('+', 1);
            Key key{};
            if (!findKey(keymap, rest.substr(0, plus), key)) {
                std::fprintf(stderr, "wayland_keys: no key %s\n", rest.substr(0, plus).c_str());
                return 2;
            }
            chord.push_back(key);
            rest = plus == std::string::npos ? std::string() : rest.substr(plus + 1);
        }
        xkb_mod_mask_t mask = 0;
        for (const Key &key : chord) {
            zwp_virtual_keyboard_v1_key(keyboard, time++, key.code - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
            if (key.mask) {
                mask |= key.mask;
                zwp_virtual_keyboard_v1_modifiers(keyboard, mask, 0, 0, 0);
            }
        }
        for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
            zwp_virtual_keyboard_v1_key(keyboard, time++, key->code - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
            if (key->mask) {
                mask &= ~key->mask;
                zwp_virtual_keyboard_v1_modifiers(keyboard, mask, 0, 0, 0);
            }
        }
        wl_display_roundtrip(display);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_proxy_destroy(reinterpret_cast<wl_proxy *>(manager));
    wl_seat_destroy(seat);
    wl_registry_destroy(client.registry);
    wl_display_disconnect(display);
    std::free(text);
    close(fd);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}
