// The start the tests' small Wayland clients share: connect, bind the seat and the one manager
// global the client drives, and say plainly which is missing.
#pragma once

#include <wayland-client.h>

#include <cstdio>
#include <cstring>

template <typename Manager>
struct SeatClient
{
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    Manager *manager = nullptr;
    const wl_interface *managerInterface = nullptr;
};

template <typename Manager>
void onSeatClientGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *client = static_cast<SeatClient<Manager> *>(data);
    if (!client->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        client->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, client->managerInterface->name) == 0)
        client->manager = static_cast<Manager *>(wl_registry_bind(registry, name, client->managerInterface, 1));
}

inline void onSeatClientGlobalRemove(void *, wl_registry *, uint32_t) {}

// False, after saying why on standard error, when there is no display or it lacks the seat or the
// manager (`missing` names what the compositor does not offer).
template <typename Manager>
bool connectSeatClient(SeatClient<Manager> &client, const wl_interface &managerInterface, const char *program,
                       const char *missing)
{
    client.managerInterface = &managerInterface;
    client.display = wl_display_connect(nullptr);
    if (!client.display) {
        std::fprintf(stderr, "%s: no Wayland display\n", program);
        return false;
    }
    static const wl_registry_listener listener = {onSeatClientGlobal<Manager>, onSeatClientGlobalRemove};
    client.registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(client.registry, &listener, &client);
    wl_display_roundtrip(client.display);
    if (!client.seat || !client.manager) {
        std::fprintf(stderr, "%s: the compositor offers no %s\n", program, missing);
        return false;
    }
    return true;
}
