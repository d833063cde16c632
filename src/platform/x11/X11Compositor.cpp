#include "platform/x11/X11Compositor.h"

#include "platform/x11/X11Connection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace kestrova {

namespace {
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
}

X11Compositor::X11Compositor(xcb_connection_t *connection, QObject *parent)
    : Compositor(parent)
    , m_connection(connection)
{
    static constexpr char name[] = "_NET_WM_CM_S0";
    const ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom)
        return;
    m_selection = atom->atom;
    if (follow())
        QCoreApplication::instance()->installNativeEventFilter(this);
    m_running = askServer();
}

X11Compositor::~X11Compositor()
{
    if (m_selectionNotify >= 0)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Asks XFixes to tell us of every change of the selection's owner (a new one, or the old one's
// window or connection going away).
bool X11Compositor::follow()
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!extension || !extension->present || !QCoreApplication::instance())
        return false;
    const ReplyPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 1, 0), nullptr), &std::free);
    if (!version)
        return false;
    xcb_xfixes_select_selection_input(m_connection, x11::rootWindow(m_connection), m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_connection);
    m_selectionNotify = extension->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    return true;
}

bool X11Compositor::askServer() const
{
    if (m_selection == XCB_ATOM_NONE)
        return false;
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

bool X11Compositor::isRunning() const
{
    return m_selectionNotify >= 0 ? m_running : askServer();
}

bool X11Compositor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != m_selectionNotify)
        return false;
    const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(message);
    if (notify->selection != m_selection)
        return false;
    const bool running = notify->owner != XCB_NONE;
    if (running != m_running) {
        m_running = running;
        emit runningChanged(running);
    }
    return false; // Qt may follow other selections through the same kind of event
}

} // namespace kestrova
