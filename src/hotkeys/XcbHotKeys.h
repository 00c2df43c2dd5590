#pragma once

#include "HotKeyDispatcher.h"

#include <QAbstractNativeEventFilter>
#include <array>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

struct _XCBKeySymbols;

// The hot keys on an X display: atoms for the identifiers, passive grabs of
// the combinations on every root window, and the key presses of those grabs
// handed to the dispatcher. The X server drops the grabs when the program
// ends.
class XcbHotKeys : public QAbstractNativeEventFilter
{
public:
    // Hot keys on the application's own connection; null where the program
    // does not run on X11, where there are no hot keys.
    static std::unique_ptr<XcbHotKeys> forThisApplication();

    // Uses the connection without owning it.
    explicit XcbHotKeys(xcb_connection_t *connection);
    ~XcbHotKeys() override;
    XcbHotKeys(const XcbHotKeys &) = delete;
    XcbHotKeys &operator=(const XcbHotKeys &) = delete;

    HotKeyDispatcher &dispatcher() { return m_dispatcher; }

    // Sends the five atom requests at once; identifier() waits for one answer.
    void askForIdentifiers();
    std::uint32_t identifier(int row);
    // Grabs the row's combination with every lock variant. A combination the
    // server refuses in any variant (another client holds it) is left out
    // whole and silently.
    void registerHotKey(int row);
    bool isRegistered(int row) const { return m_registered.at(row); }
    std::uint16_t numLockMask() const { return m_numLockMask; }

    // From now on the presses of our grabs reach the dispatcher.
    void startDispatching();
    // One event from the connection; true when it was one of our keys.
    bool handleEvent(const xcb_generic_event_t *event);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::vector<xcb_keycode_t> keycodesOf(std::uint32_t keysym) const;
    void findNumLockMask();
    std::uint32_t sendMarker();

    xcb_connection_t *m_connection;
    std::vector<xcb_window_t> m_roots;
    _XCBKeySymbols *m_symbols = nullptr;
    std::uint16_t m_numLockMask = 0;
    std::array<xcb_intern_atom_cookie_t, HotKeyTable.size()> m_atomCookies{};
    std::array<bool, HotKeyTable.size()> m_asked{};
    std::array<bool, HotKeyTable.size()> m_registered{};
    struct Grab
    {
        xcb_window_t root;
        xcb_keycode_t code;
        std::uint16_t modifiers;
    };
    std::vector<Grab> m_held;
    bool m_filtering = false;
    HotKeyDispatcher m_dispatcher;
};
