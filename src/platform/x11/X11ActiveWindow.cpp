#include "platform/x11/X11ActiveWindow.h"

#include "platform/x11/X11Connection.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrova {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

// How far up the tree a focus window may sit below its top level (real trees have 2–4 levels).
constexpr int maxTreeDepth = 16;

} // namespace

X11ActiveWindow::X11ActiveWindow(xcb_connection_t *connection)
    : m_connection(connection)
    , m_root(x11::rootWindow(connection))
    , m_netActiveWindow(atom("_NET_ACTIVE_WINDOW"))
{
}

quint32 X11ActiveWindow::atom(const char *name) const
{
    auto answer = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : quint32(XCB_ATOM_NONE);
}

quint32 X11ActiveWindow::inputFocus() const
{
    auto answer = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (!answer || answer->focus == quint32(XCB_INPUT_FOCUS_POINTER_ROOT) || answer->focus == m_root)
        return 0;
    return answer->focus;
}

quint32 X11ActiveWindow::activeWindow() const
{
    auto answer = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_netActiveWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!answer || xcb_get_property_value_length(answer.get()) < 4)
        return 0;
    return *static_cast<const quint32 *>(xcb_get_property_value(answer.get()));
}

quint32 X11ActiveWindow::topLevelOf(quint32 window) const
{
    for (int depth = 0; window != 0 && depth < maxTreeDepth; ++depth) {
        FrontWindow probe;
        if (readClass(window, probe))
            return window;
        auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree || tree->parent == m_root || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
    return window;
}

bool X11ActiveWindow::readClass(quint32 window, FrontWindow &into) const
{
    auto answer = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    const int length = answer ? xcb_get_property_value_length(answer.get()) : 0;
    if (length <= 0)
        return false;
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(answer.get())), length);
    const QList<QByteArray> parts = value.split('\0');
    into.instanceName = QString::fromLocal8Bit(parts.value(0));
    into.className = QString::fromLocal8Bit(parts.value(1));
    return true;
}

FrontWindow X11ActiveWindow::front() const
{
    FrontWindow front;
    front.focus = inputFocus();
    front.window = activeWindow();
    if (front.window == 0)
        front.window = topLevelOf(front.focus);
    if (front.focus == 0)
        front.focus = front.window;
    if (front.window != 0)
        readClass(front.window, front);
    return front;
}

void X11ActiveWindow::refocus(const FrontWindow &front)
{
    if (!front.isValid() || inputFocus() == front.focus)
        return;
    // Ask the window manager too, so its idea of the active window follows; the direct focus
    // change is what the posted keys rely on, and the server applies it before them.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = front.window;
    message.type = m_netActiveWindow;
    message.data.data32[0] = 2; // from a pager-like tool: the user asked for it
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, front.focus, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

} // namespace kestrova
