/*
 * Carries out the hot keys on an X display. It interns one atom per table row as the key's
 * identifier, grabs each row's Ctrl+Shift combination on every root window, and passes presses and
 * releases of those grabs to the dispatcher through a Qt native event filter. The expected order
 * is askForIdentifiers, identifier(row), registerHotKey(row) and then startDispatching.
 * registerHotKey reads the identifier that identifier(row) stored in the dispatcher. The Num Lock
 * mask found at construction decides which lock variants are grabbed, and sendMarker gives the
 * dispatcher request sequence numbers to compare with the presses' full_sequence.
 */
#include "XcbHotKeys.h"

#include "trap/TrapError.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr std::uint32_t NumLockKeysym = 0xff7f;
constexpr const char *ServerRefused = "The X server refused the request";

}

std::unique_ptr<XcbHotKeys> XcbHotKeys::forThisApplication()
{
    // Without a GUI application, or on a platform other than X11, there is no connection and so no
    // hot keys.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<XcbHotKeys>(x11->connection());
}

XcbHotKeys::XcbHotKeys(xcb_connection_t *connection)
    : m_connection(connection)
{
    // One root per screen; every grab is made on each of them.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    m_symbols = xcb_key_symbols_alloc(m_connection);
    findNumLockMask();
    m_dispatcher.setNumLockMask(m_numLockMask);
    m_dispatcher.setMarker([this] { return sendMarker(); });
}

XcbHotKeys::~XcbHotKeys()
{
    // The atom replies still pending are discarded so that the connection does not keep them after
    // this object is gone.
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (int row = 0; row < static_cast<int>(m_asked.size()); ++row) {
        if (m_asked[row])
            xcb_discard_reply(m_connection, m_atomCookies[row].sequence);
    }
    // Hot keys that go while their connection lives (a test's window)
    // leave no grab behind; at the end of the program the server drops them.
    for (const Grab &g : m_held)
        xcb_ungrab_key(m_connection, g.code, g.root, g.modifiers);
    if (!m_held.empty())
        xcb_flush(m_connection);
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

std::vector<xcb_keycode_t> XcbHotKeys::keycodesOf(std::uint32_t keysym) const
{
    std::vector<xcb_keycode_t> codes;
    if (!m_symbols)
        return codes;
    // The library returns an allocated array ended by XCB_NO_SYMBOL, or null; both cases end the
    // loop, and the array is freed.
    xcb_keycode_t *found = xcb_key_symbols_get_keycode(m_symbols, keysym);
    for (xcb_keycode_t *c = found; c && *c != XCB_NO_SYMBOL; ++c)
        codes.push_back(*c);
    std::free(found);
    return codes;
}

// Num Lock is not always Mod2; the modifier mapping says which it is.
void XcbHotKeys::findNumLockMask()
{
    // Without a Num Lock key, or without a mapping reply, the mask stays 0 and no Num Lock
    // variants are grabbed.
    const std::vector<xcb_keycode_t> numLock = keycodesOf(NumLockKeysym);
    if (numLock.empty())
        return;
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply)
        return;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // The mapping lists perModifier keycodes for each of the 8 modifiers in bit order, so Num Lock
    // found in the fifth group (Mod2) gives mask 1 << 4 = 0x10.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != XCB_NO_SYMBOL && std::find(numLock.begin(), numLock.end(), code) != numLock.end())
                m_numLockMask |= static_cast<std::uint16_t>(1u << modifier);
        }
    }
    std::free(reply);
}

void XcbHotKeys::askForIdentifiers()
{
    for (int row = 0; row < static_cast<int>(HotKeyTable.size()); ++row) {
        // A reply still owed from an earlier ask is discarded before its cookie is overwritten.
        if (m_asked[row])
            xcb_discard_reply(m_connection, m_atomCookies[row].sequence);
        const char *name = HotKeyTable[row].atomName;
        m_atomCookies[row] = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        m_asked[row] = true;
    }
    xcb_flush(m_connection);
}

std::uint32_t XcbHotKeys::identifier(int row)
{
    // Each ask answers once: a second call, or a call without an ask, throws.
    if (!m_asked.at(row))
        throw TrapError(ServerRefused);
    m_asked[row] = false;
    xcb_generic_error_t *error = nullptr;
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, m_atomCookies[row], &error);
    std::free(error);
    if (!reply)
        throw TrapError(ServerRefused);
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    m_dispatcher.setIdentifier(row, atom);
    return atom;
}

void XcbHotKeys::registerHotKey(int row)
{
    const HotKeyRow &key = HotKeyTable.at(row);
    const std::vector<xcb_keycode_t> codes = keycodesOf(key.keysym);
    if (codes.empty())
        return;

    // The grab must match the exact modifier state, so Caps Lock and Num Lock variants are grabbed
    // too; with one root, one keycode and a known Num Lock mask that makes 4 grabs.
    std::vector<std::uint16_t> variants{0, HotKeyDispatcher::LockMask};
    if (m_numLockMask) {
        variants.push_back(m_numLockMask);
        variants.push_back(static_cast<std::uint16_t>(m_numLockMask | HotKeyDispatcher::LockMask));
    }

    struct Request
    {
        Grab grab;
        xcb_void_cookie_t cookie;
    };
    std::vector<Request> grabs;
    for (xcb_window_t root : m_roots) {
        for (xcb_keycode_t code : codes) {
            for (std::uint16_t lock : variants) {
                const auto modifiers = static_cast<std::uint16_t>(HotKeyDispatcher::HotKeyModifiers | lock);
                grabs.push_back({{root, code, modifiers},
                                 xcb_grab_key_checked(m_connection, 0, root, modifiers, code, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC)});
            }
        }
    }
    // All requests go out before the first answer is awaited.
    bool refused = false;
    for (const Request &g : grabs) {
        // Each checked request waits for its own result; one error is enough to refuse the whole
        // row.
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, g.cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Releasing a variant we never got is harmless: an ungrab only ever
        // touches our own grabs.
        for (const Request &r : grabs)
            xcb_ungrab_key(m_connection, r.grab.code, r.grab.root, r.grab.modifiers);
        xcb_flush(m_connection);
        return;
    }
    // Only a row grabbed in every variant is kept for the destructor's ungrab and marked
    // registered.
    for (const Request &r : grabs)
        m_held.push_back(r.grab);
    for (xcb_keycode_t code : codes)
        m_dispatcher.addGrab(code, m_dispatcher.identifier(row));
    m_registered[row] = true;
}

void XcbHotKeys::startDispatching()
{
    // Installs the filter at most once, and only while an application exists.
    if (m_filtering || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
}

std::uint32_t XcbHotKeys::sendMarker()
{
    // A no-op request flushed at once; its sequence number uses the same numbering as the presses'
    // full_sequence in handleEvent.
    const xcb_void_cookie_t cookie = xcb_no_operation(m_connection);
    xcb_flush(m_connection);
    return cookie.sequence;
}

bool XcbHotKeys::handleEvent(const xcb_generic_event_t *event)
{
    // Presses another client sends are not key strokes.
    if (event->response_type & 0x80)
        return false;
    // The low 7 bits give the event type once the sent-by-client bit is masked off.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Grabs are on root windows, so only events reported on the root window itself with a grabbed
    // keycode count.
    if (key->event != key->root || !m_dispatcher.isGrabbed(key->detail))
        return false;
    if (type == XCB_KEY_RELEASE) {
        m_dispatcher.keyReleased(key->detail, key->time);
        return true;
    }
    HotKeyDispatcher::Press press;
    press.keycode = key->detail;
    press.state = key->state;
    press.time = key->time;
    press.sequence = event->full_sequence;
    m_dispatcher.keyPressed(press);
    return true;
}

bool XcbHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Other event types leave the filter untouched.
    if (eventType != "xcb_generic_event_t")
        return false;
    handleEvent(static_cast<const xcb_generic_event_t *>(message));
    // Qt still sees the event and keeps its clock from it; a key on the
    // root window is no business of any of its windows.
    return false;
}
