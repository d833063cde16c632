// Copies a text through the compositor's data control; with --secret as a password manager does,
// offering beside the text x-kde-passwordManagerHint with the value "secret" (wl-copy offers one
// type per run). It says "ready" once the compositor has the selection and "sent TYPE" after
// each type a reader took, and keeps the clipboard until another program takes it.
//
// usage: wayland_copy [--secret] TEXT
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include "wayland_seat_client.h"

#include <wayland-client.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string text;
bool secret = false;
bool cancelled = false;

void onSend(void *, zwlr_data_control_source_v1 *, const char *mimeType, int32_t fd)
{
    const std::string data = std::strcmp(mimeType, "x-kde-passwordManagerHint") == 0 ? "secret" : text;
    if (write(fd, data.data(), data.size()) < 0)
        std::perror("wayland_copy: write");
    close(fd);
    std::printf("sent %s\n", mimeType);
    std::fflush(stdout);
}

void onCancelled(void *, zwlr_data_control_source_v1 *)
{
    cancelled = true;
}

} // namespace

int main(int argc, char *argv[])
{
    secret = argc == 3 && std::strcmp(argv[1], "--secret") == 0;
    if (argc != (secret ? 3 : 2)) {
        std::fprintf(stderr, "usage: wayland_copy [--secret] TEXT\n");
        return 2;
    }
    text = argv[argc - 1];
    SeatClient<zwlr_data_control_manager_v1> client;
    if (!connectSeatClient(client, zwlr_data_control_manager_v1_interface, "wayland_copy", "data control"))
        return 1;
    wl_display *display = client.display;
    wl_seat *seat = client.seat;
    zwlr_data_control_manager_v1 *manager = client.manager;
    static const zwlr_data_control_source_v1_listener sourceListener = {onSend, onCancelled};
    zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    for (const char *type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
        zwlr_data_control_source_v1_offer(source, type);
    if (secret)
        zwlr_data_control_source_v1_offer(source, "x-kde-passwordManagerHint");
    zwlr_data_control_device_v1 *device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);
    while (!cancelled && wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
