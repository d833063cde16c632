// A pointer device for a Wayland session that has none (a headless compositor): it joins the
// seat, says "ready" on its standard output and stays until it is ended. The pointer is then
// moved by the compositor's own commands (swaymsg seat - cursor set X Y).
//
// usage: wayland_pointer
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include "wayland_seat_client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace {


} // namespace

int main()
{
    SeatClient<zwlr_virtual_pointer_manager_v1> client;
    if (!connectSeatClient(client, zwlr_virtual_pointer_manager_v1_interface, "wayland_pointer", "virtual pointer"))
        return 1;
    wl_display *display = client.display;
    wl_seat *seat = client.seat;
    zwlr_virtual_pointer_manager_v1 *manager = client.manager;
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
