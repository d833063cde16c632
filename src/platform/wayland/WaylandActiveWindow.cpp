#include "platform/wayland/WaylandActiveWindow.h"

#include "platform/wayland/WaylandConnection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <algorithm>

namespace kestrova {

namespace {

void ignoreTitle(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
void ignoreOutput(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
void ignoreParent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}

} // namespace

std::unique_ptr<WaylandActiveWindow> WaylandActiveWindow::create(wayland::Connection &connection)
{
    auto *manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
        connection.bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (!manager)
        return nullptr;
    std::unique_ptr<WaylandActiveWindow> list(new WaylandActiveWindow(connection, manager));
    connection.roundtrip(); // the toplevels that are already there, with their state
    return list;
}

WaylandActiveWindow::WaylandActiveWindow(wayland::Connection &connection, zwlr_foreign_toplevel_manager_v1 *manager)
    : m_connection(connection)
    , m_manager(manager)
{
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {&WaylandActiveWindow::onToplevel,
                                                                       &WaylandActiveWindow::onFinished};
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &listener, this);
}

WaylandActiveWindow::~WaylandActiveWindow()
{
    if (m_connection.isBroken())
        return;
    for (const Toplevel &toplevel : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    if (m_manager) {
        zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    }
    m_connection.flush();
}

FrontWindow WaylandActiveWindow::front() const
{
    const auto active = std::find_if(m_toplevels.cbegin(), m_toplevels.cend(),
                                     [](const Toplevel &toplevel) { return toplevel.activated; });
    if (active == m_toplevels.cend())
        return {};
    return {active->id, active->id, active->appId, active->appId};
}

void WaylandActiveWindow::refocus(const FrontWindow &front)
{
    m_refocused = front.window;
    const Toplevel *toplevel = find(front.window);
    if (!toplevel || toplevel->activated || !m_connection.seat())
        return;
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, m_connection.seat());
    m_connection.flush();
}

bool WaylandActiveWindow::isFocusBack() const
{
    const Toplevel *toplevel = find(m_refocused);
    return !toplevel || toplevel->activated;
}

WaylandActiveWindow::Toplevel *WaylandActiveWindow::find(zwlr_foreign_toplevel_handle_v1 *handle)
{
    const auto found = std::find_if(m_toplevels.begin(), m_toplevels.end(),
                                    [handle](const Toplevel &toplevel) { return toplevel.handle == handle; });
    return found == m_toplevels.end() ? nullptr : &*found;
}

const WaylandActiveWindow::Toplevel *WaylandActiveWindow::find(quint32 id) const
{
    const auto found = std::find_if(m_toplevels.cbegin(), m_toplevels.cend(),
                                    [id](const Toplevel &toplevel) { return id != 0 && toplevel.id == id; });
    return found == m_toplevels.cend() ? nullptr : &*found;
}

void WaylandActiveWindow::add(zwlr_foreign_toplevel_handle_v1 *handle)
{
    static const zwlr_foreign_toplevel_handle_v1_listener listener = {
        &ignoreTitle, &WaylandActiveWindow::onAppId, &ignoreOutput, &ignoreOutput,
        &WaylandActiveWindow::onState, &WaylandActiveWindow::onDone, &WaylandActiveWindow::onClosed, &ignoreParent,
    };
    m_toplevels.push_back({handle, m_nextId++, {}, false, false});
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, this);
}

void WaylandActiveWindow::remove(zwlr_foreign_toplevel_handle_v1 *handle)
{
    const auto gone = std::find_if(m_toplevels.begin(), m_toplevels.end(),
                                   [handle](const Toplevel &toplevel) { return toplevel.handle == handle; });
    if (gone == m_toplevels.end())
        return;
    const bool wasActive = gone->activated;
    m_toplevels.erase(gone);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (wasActive)
        emit activationChanged();
}

void WaylandActiveWindow::onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *,
                                zwlr_foreign_toplevel_handle_v1 *handle)
{
    static_cast<WaylandActiveWindow *>(data)->add(handle);
}

void WaylandActiveWindow::onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
{
    auto *self = static_cast<WaylandActiveWindow *>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->m_manager = nullptr;
}

void WaylandActiveWindow::onAppId(void *data, zwlr_foreign_toplevel_handle_v1 *handle, const char *appId)
{
    if (Toplevel *toplevel = static_cast<WaylandActiveWindow *>(data)->find(handle))
        toplevel->appId = QString::fromUtf8(appId);
}

void WaylandActiveWindow::onState(void *data, zwlr_foreign_toplevel_handle_v1 *handle, wl_array *state)
{
    Toplevel *toplevel = static_cast<WaylandActiveWindow *>(data)->find(handle);
    if (!toplevel)
        return;
    toplevel->pendingActivated = false;
    const auto *begin = static_cast<const quint32 *>(state->data);
    const auto *end = begin + state->size / sizeof(quint32);
    for (const quint32 *entry = begin; entry != end; ++entry) {
        if (*entry == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
            toplevel->pendingActivated = true;
    }
}

void WaylandActiveWindow::onDone(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *self = static_cast<WaylandActiveWindow *>(data);
    Toplevel *toplevel = self->find(handle);
    if (!toplevel || toplevel->activated == toplevel->pendingActivated)
        return;
    toplevel->activated = toplevel->pendingActivated;
    emit self->activationChanged();
}

void WaylandActiveWindow::onClosed(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
{
    static_cast<WaylandActiveWindow *>(data)->remove(handle);
}

} // namespace kestrova
