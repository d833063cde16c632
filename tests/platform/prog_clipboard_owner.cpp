// Another program holding the CLIPBOARD selection, behaving as real owners do, well or badly:
//   prog_clipboard_owner text T1 [T2 ...]  takes the clipboard with T1; once T1 has been read,
//                                           takes it again with T2, and so on; keeps the last
//   prog_clipboard_owner secret T          T, marked secret as a password manager does
//   prog_clipboard_owner image             only an image/png target
//   prog_clipboard_owner silent            owns the clipboard and never answers anything
//   prog_clipboard_owner targets           answers TARGETS only, never the text it lists
//   prog_clipboard_owner incr SIZE         SIZE bytes of text through an INCR transfer
//   prog_clipboard_owner incr-stall        starts an INCR transfer and stops after one chunk
// Prints "owned N" on standard output each time it takes the clipboard (N counts from 1) and
// runs until killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

constexpr size_t chunkSize = 64 * 1024;

xcb_connection_t *c;
xcb_window_t window;

xcb_atom_t atom(const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : XCB_NONE;
}

struct Transfer
{
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    size_t sent = 0;
};

void answer(const xcb_selection_request_event_t &request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    std::vector<std::string> texts;
    for (int i = 2; i < argc; ++i)
        texts.emplace_back(argv[i]);
    if (mode == "incr")
        texts = {std::string(size_t(std::atol(argc > 2 ? argv[2] : "0")), 'x')};
    if (mode == "incr-stall")
        texts = {std::string(3 * chunkSize, 'y')};
    for (size_t i = 0; mode == "incr" && i < texts[0].size(); ++i)
        texts[0][i] = char('a' + i % 26);
    if (texts.empty())
        texts = {"unused"};

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), utf8 = atom("UTF8_STRING"),
                     incr = atom("INCR"), hint = atom("x-kde-passwordManagerHint"), png = atom("image/png");

    size_t current = 0;
    int owned = 0;
    const auto own = [&] {
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(c);
        std::printf("owned %d\n", ++owned);
        std::fflush(stdout);
    };
    own();

    std::vector<Transfer> transfers;
    while (xcb_generic_event_t *raw = xcb_wait_for_event(c)) {
        const Reply<xcb_generic_event_t> event(raw, &std::free);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto &deleted = *reinterpret_cast<xcb_property_notify_event_t *>(event.get());
            if (deleted.state != XCB_PROPERTY_DELETE)
                continue;
            for (auto it = transfers.begin(); it != transfers.end(); ++it) {
                if (it->requestor != deleted.window || it->property != deleted.atom)
                    continue;
                if (mode == "incr-stall" && it->sent > 0)
                    break; // stalls after the first chunk
                const std::string &text = texts[current];
                const size_t length = std::min(chunkSize, text.size() - std::min(text.size(), it->sent));
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8,
                                    uint32_t(length), text.data() + it->sent);
                it->sent += length;
                if (length == 0)
                    transfers.erase(it);
                break;
            }
            xcb_flush(c);
            continue;
        }
        if (type != XCB_SELECTION_REQUEST)
            continue;
        const auto &request = *reinterpret_cast<xcb_selection_request_event_t *>(event.get());
        if (mode == "silent")
            continue;
        const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        const bool text = mode != "image";
        if (request.target == targets) {
            std::vector<xcb_atom_t> list{targets, text ? utf8 : png};
            if (mode == "secret")
                list.push_back(hint);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(list.size()), list.data());
            answer(request, property);
        } else if (mode == "targets") {
            continue;
        } else if (request.target == hint && mode == "secret") {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8, 6, "secret");
            answer(request, property);
        } else if (request.target == png && !text) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, png, 8, 4, "\x89PNG");
            answer(request, property);
        } else if (request.target == utf8 && text && mode.rfind("incr", 0) == 0) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &mask);
            const uint32_t size = uint32_t(texts[current].size());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
            transfers.push_back({request.requestor, property, utf8});
            answer(request, property);
        } else if (request.target == utf8 && text) {
            const std::string &value = texts[current];
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                uint32_t(value.size()), value.data());
            answer(request, property);
            if (mode == "text" && current + 1 < texts.size()) {
                xcb_flush(c);
                ++current;
                own();
            }
        } else {
            answer(request, XCB_NONE);
        }
        xcb_flush(c);
    }
    return 0;
}
