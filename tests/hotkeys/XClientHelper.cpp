// Another X client for the hot-key tests. "grab" takes Ctrl+Shift+Z on the
// root window first; "focus" maps a window and takes the keyboard focus.
// Either way it prints "ready" and then "press <keysym>" for every key press
// it gets, until its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char **argv)
{
    // Any other argument, or none, means focus mode.
    const bool grab = argc > 1 && std::strcmp(argv[1], "grab") == 0;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);

    if (grab) {
        // The keycodes that give the keysym 'z'. The list ends with XCB_NO_SYMBOL and is freed
        // with free.
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'z');
        if (!codes || *codes == XCB_NO_SYMBOL)
            return 3;
        // A checked request, so a grab already held by another client comes back as an error and
        // the helper exits with 4. Each exit code from 2 to 6 marks a different failure point.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, screen->root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                                        codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::free(codes);
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            std::free(error);
            return 4;
        }
    } else {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, w);
        xcb_flush(c);
        // Focus can only go to a mapped window.
        while (xcb_generic_event_t *e = xcb_wait_for_event(c)) {
            // The high bit only marks events sent by another client, so it is masked off before
            // comparing types.
            const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            std::free(e);
            if (mapped)
                break;
        }
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        // This round trip waits until the server has handled the focus change before "ready" is
        // printed.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::printf("window %u\n", w);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Events xcb has already read are drained first, because poll only reports new data on the
    // socket.
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
                auto *key = reinterpret_cast<xcb_key_press_event_t *>(e);
                // Column 0 gives the unshifted keysym of the key.
                std::printf("press 0x%x\n", xcb_key_symbols_get_keysym(symbols, key->detail, 0));
                std::fflush(stdout);
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            return 5;
        if (::poll(fds, 2, -1) < 0)
            return 6;
        // A read of zero or less means standard input has closed, which ends the helper.
        if (fds[1].revents) {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}
