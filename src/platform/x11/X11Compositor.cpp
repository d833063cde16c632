#include "platform/x11/X11Compositor.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kestrova {

X11Compositor::X11Compositor(xcb_connection_t *connection, QObject *parent)
    : Compositor(parent)
    , m_connection(connection)
{
    static constexpr char name[] = "_NET_WM_CM_S0";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr),
        &std::free);
    if (atom)
        m_selection = atom->atom;
}

bool X11Compositor::isRunning() const
{
    if (m_selection == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

} // namespace kestrova
