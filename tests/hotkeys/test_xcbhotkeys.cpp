/*
 * Tests XcbHotKeys against a real X server: each test opens its own xcb clients, arms all five
 * rows through armAll, and then asks a second client to grab the same combinations, since X
 * refuses a grab that another client already holds. NumLockModifier rewrites the server's modifier
 * mapping for one test and puts the saved mapping back on destruction. Key presses are built by
 * hand and fed straight to handleEvent to check which events run a row.
 */
#include "XcbHotKeys.h"
#include "support/PrivateXServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>
#include <cstdlib>
#include <xcb/xcb_keysyms.h>

namespace {

// Num Lock sits on Mod2 in the unchanged mapping, as the "as shipped" row expects; Mod3 is where
// NumLockModifier(5) moves it.
constexpr std::uint16_t Mod2 = XCB_MOD_MASK_2;
constexpr std::uint16_t Mod3 = XCB_MOD_MASK_3;
constexpr std::uint16_t CtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

// A client of its own: the server drops its grabs when it disconnects.
struct Client
{
    // xcb_connect with a null name uses the DISPLAY environment variable.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~Client() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

    // Builds a fresh symbol table on each call, so it sees any mapping change made meanwhile;
    // returns the first keycode, or 0 when the keysym has none.
    xcb_keycode_t keycode(std::uint32_t keysym) const
    {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    // A checked grab fails when another client holds the same keycode and modifiers; on success
    // this client keeps the grab until it disconnects. Letter keysyms equal their ASCII codes, so
    // 'b' can be passed directly.
    bool canGrab(std::uint32_t keysym, std::uint16_t modifiers)
    {
        xcb_generic_error_t *error = xcb_request_check(
            c,
            xcb_grab_key_checked(c, 0, root(), modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }

    // only_if_exists is 1, so a name nobody has interned gives 0 and fails the comparison.
    std::uint32_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
        const std::uint32_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }
};

// Identifiers are asked for and read before any row is registered.
void armAll(XcbHotKeys &keys)
{
    keys.askForIdentifiers();
    for (int row = 0; row < 5; ++row)
        keys.identifier(row);
    for (int row = 0; row < 5; ++row)
        keys.registerHotKey(row);
}

// Puts the Num Lock key on the given modifier (none for 0) and back again.
class NumLockModifier
{
public:
    // Reads all 8 modifier rows of keycodes_per_modifier slots, takes Num Lock (keysym 0xff7f) out
    // of every slot, then puts it in the first empty slot of the chosen row. Example: 4 slots per
    // modifier and index 5 use slots 20 to 23. Index 0 only removes it.
    explicit NumLockModifier(int modifierIndex)
    {
        auto *reply = xcb_get_modifier_mapping_reply(m_client.c, xcb_get_modifier_mapping(m_client.c), nullptr);
        m_perModifier = reply->keycodes_per_modifier;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        m_saved.assign(codes, codes + 8 * m_perModifier);
        std::free(reply);

        std::vector<xcb_keycode_t> changed = m_saved;
        const xcb_keycode_t numLock = m_client.keycode(0xff7f);
        for (xcb_keycode_t &code : changed) {
            if (code == numLock)
                code = 0;
        }
        if (modifierIndex > 0) {
            for (int i = 0; i < m_perModifier; ++i) {
                xcb_keycode_t &slot = changed[modifierIndex * m_perModifier + i];
                if (slot == 0) {
                    slot = numLock;
                    break;
                }
            }
        }
        set(changed);
    }
    ~NumLockModifier() { set(m_saved); }

private:
    // Waiting for the reply makes the new mapping take effect before the test goes on.
    void set(const std::vector<xcb_keycode_t> &codes)
    {
        std::free(xcb_set_modifier_mapping_reply(
            m_client.c, xcb_set_modifier_mapping(m_client.c, m_perModifier, codes.data()), nullptr));
    }

    Client m_client;
    int m_perModifier = 0;
    std::vector<xcb_keycode_t> m_saved;
};

}

// Registration on a real X server of the test's own.
class TestXcbHotKeys : public QObject
{
    Q_OBJECT

private slots:
    void applicationConnectionIsUsedOnX11() { QVERIFY(XcbHotKeys::forThisApplication() != nullptr); }

    void fiveKeysRegisteredUnderTheAtomsOfTheirNames()
    {
        Client ours;
        XcbHotKeys keys(ours.c);
        armAll(keys);
        Client other;
        const char *names[] = {"A00F1", "A00F2", "A00F3", "A00F4", "A00F5"};
        for (int row = 0; row < 5; ++row) {
            QVERIFY(keys.isRegistered(row));
            QCOMPARE(keys.dispatcher().identifier(row), other.atom(names[row]));
        }
        // Held with every lock variant: nobody else gets them.
        for (char key : {'b', 'v', 'c', 'x', 'z'}) {
            // Grabs match the exact modifier set, so each Caps Lock and Num Lock variant must be
            // held on its own.
            for (int lock : {0, int(XCB_MOD_MASK_LOCK), int(Mod2), int(XCB_MOD_MASK_LOCK | Mod2)})
                QVERIFY2(!other.canGrab(key, std::uint16_t(CtrlShift | lock)),
                         qPrintable(QStringLiteral("%1 %2").arg(key).arg(lock)));
        }
        // Nor are other modifiers taken.
        QVERIFY(other.canGrab('b', XCB_MOD_MASK_CONTROL));
    }

    void secondCopyGetsNoneAndNoError()
    {
        auto first = std::make_unique<Client>();
        auto firstKeys = std::make_unique<XcbHotKeys>(first->c);
        armAll(*firstKeys);
        Client second;
        XcbHotKeys secondKeys(second.c);
        armAll(secondKeys);
        for (int row = 0; row < 5; ++row)
            QVERIFY(!secondKeys.isRegistered(row));
        // The refused copy left nothing behind: once the first is gone the
        // keys are free.
        firstKeys.reset();
        first.reset();
        Client third;
        QVERIFY(third.canGrab('b', CtrlShift));
    }

    void combinationHeldElsewhereIsLeftOutWhole()
    {
        QProcess helper;
        helper.start(qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tests/tl_x_client"),
                     {QStringLiteral("grab")});
        // Waiting for "ready" makes sure the helper already holds its grab before ours are armed.
        QVERIFY(helper.waitForReadyRead(10000));
        QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));

        Client ours;
        XcbHotKeys keys(ours.c);
        armAll(keys);
        for (int row = 0; row < 4; ++row)
            QVERIFY(keys.isRegistered(row));
        QVERIFY(!keys.isRegistered(4));
        // The variants we did get for it were let go again.
        Client other;
        // Both lock variants being grabbable shows the partial grabs for row 4 were released.
        QVERIFY(other.canGrab('z', CtrlShift | XCB_MOD_MASK_LOCK));
        QVERIFY(other.canGrab('z', CtrlShift | Mod2));

        // The helper is expected to end with exit code 0 once its input is closed.
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 0);
    }

    void numLockFoundInTheModifierMapping_data()
    {
        QTest::addColumn<int>("modifierIndex");
        QTest::addColumn<std::uint16_t>("mask");
        // -1 leaves the mapping alone; 5 is the Mod3 row; 0 removes Num Lock, so no mask is
        // expected.
        QTest::newRow("as shipped") << -1 << Mod2;
        QTest::newRow("on Mod3") << 5 << Mod3;
        QTest::newRow("no Num Lock") << 0 << std::uint16_t(0);
    }
    void numLockFoundInTheModifierMapping()
    {
        QFETCH(int, modifierIndex);
        QFETCH(std::uint16_t, mask);
        std::unique_ptr<NumLockModifier> moved;
        if (modifierIndex >= 0)
            moved = std::make_unique<NumLockModifier>(modifierIndex);
        Client ours;
        XcbHotKeys keys(ours.c);
        QCOMPARE(keys.numLockMask(), mask);
        armAll(keys);
        Client other;
        QVERIFY(!other.canGrab('c', CtrlShift));
        QVERIFY(!other.canGrab('c', CtrlShift | XCB_MOD_MASK_LOCK));
        // Without Num Lock only the plain and Caps Lock variants are checked.
        if (mask) {
            QVERIFY(!other.canGrab('c', CtrlShift | mask));
            QVERIFY(!other.canGrab('c', CtrlShift | mask | XCB_MOD_MASK_LOCK));
        }
    }

    void pressesOtherClientsSendAreIgnored()
    {
        Client ours;
        XcbHotKeys keys(ours.c);
        armAll(keys);
        QList<int> ran;
        keys.dispatcher().setRunner([&](int row) { ran.append(row); });

        // The 0x80 bit marks an event that a client sent with SendEvent; handleEvent must refuse
        // it. The same press without that bit runs row 1, the 'v' key.
        xcb_generic_event_t event{};
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(&event);
        key->response_type = XCB_KEY_PRESS | 0x80;
        key->detail = ours.keycode('v');
        key->root = key->event = ours.root();
        key->state = CtrlShift;
        key->time = 10;
        QVERIFY(!keys.handleEvent(&event));
        QVERIFY(ran.isEmpty());

        key->response_type = XCB_KEY_PRESS;
        QVERIFY(keys.handleEvent(&event));
        QCOMPARE(ran, QList<int>{1});
    }
};

int main(int argc, char **argv)
{
    return execOnPrivateXServer<QGuiApplication, TestXcbHotKeys>(argc, argv);
}

#include "test_xcbhotkeys.moc"
