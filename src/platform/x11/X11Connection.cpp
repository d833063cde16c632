#include "platform/x11/X11Connection.h"

#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace kestrova::x11 {

xcb_connection_t *connection()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

quint32 rootWindow(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

KeyboardMap::KeyboardMap(xcb_connection_t *connection)
    : m_connection(connection)
    , m_symbols(xcb_key_symbols_alloc(connection))
{
    const std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
    if (!reply)
        return;
    const quint8 numLock = keycode(XK_Num_Lock);
    const int perModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const quint8 code = codes[modifier * perModifier + i];
            if (code == 0)
                continue;
            if (numLock != 0 && code == numLock)
                m_numLockMask = quint16(1 << modifier);
            else if (modifier != 1) // Lock: CapsLock stays as the user set it
                m_modifierKeycodes.push_back(code);
        }
    }
}

KeyboardMap::~KeyboardMap()
{
    xcb_key_symbols_free(m_symbols);
}

quint8 KeyboardMap::keycode(quint32 keysym) const
{
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(m_symbols, keysym),
                                                               &std::free);
    return codes ? codes.get()[0] : 0;
}

} // namespace kestrova::x11
