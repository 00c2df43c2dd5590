/*
 * Tests for HotKeyDispatcher, which maps a pressed keycode through its grabs to an identifier and
 * then to the first row with that identifier. It runs that row through a runner callback and
 * reports an Outcome. Rig sets up five rows with callbacks that record runs, answer the busy test
 * and hand out the request marker. The tests cover modifier filtering, auto-repeat seen as a
 * release and press at the same time, and presses dropped while busy or during a running command.
 * They also cover presses whose sequence number comes before the marker taken when the last
 * command ended, including when the numbers wrap.
 */
#include "HotKeyDispatcher.h"

#include <QtTest>
#include <stdexcept>

namespace {

// Modifier bits as the X protocol numbers them.
constexpr std::uint16_t Mod1 = 0x08; // Alt on most keyboards
constexpr std::uint16_t Mod2 = 0x10;
constexpr std::uint16_t Mod3 = 0x20;
constexpr std::uint16_t Button1 = 0x100;

// Five keys with identifiers that are not their row numbers, as atoms are not.
struct Rig
{
    HotKeyDispatcher d;
    QList<int> ran;
    bool busy = false;
    std::uint32_t nextRequest = 100;

    Rig()
    {
        for (int row = 0; row < 5; ++row) {
            // Row r gets identifier 600 + 7r, so 600, 607, 614, 621 and 628, behind keycodes 50 to
            // 54. Key 53 leads to 621, which is row 3.
            d.setIdentifier(row, 600 + 7 * row);
            d.addGrab(static_cast<std::uint8_t>(50 + row), 600 + 7 * row);
        }
        d.setNumLockMask(Mod2);
        d.setRunner([this](int row) { ran.append(row); });
        d.setBusyTest([this] { return busy; });
        d.setMarker([this] { return nextRequest; });
    }

    HotKeyDispatcher::Outcome press(int keycode, std::uint32_t time, std::uint32_t sequence = 1000,
                                    std::uint16_t state = HotKeyDispatcher::HotKeyModifiers)
    {
        // The defaults press Ctrl+Shift with sequence 1000, which is not before the starting
        // marker of 100, so a plain press is not Late.
        return d.keyPressed({static_cast<std::uint8_t>(keycode), state, time, sequence});
    }
};

}

Q_DECLARE_METATYPE(HotKeyDispatcher::Outcome)

class TestHotKeyDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void eachKeyRunsTheRowOfItsIdentifier()
    {
        Rig r;
        for (int row : {3, 0, 4, 1, 2})
            QCOMPARE(r.press(50 + row, 10 + row, 1000 + row), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(r.ran, (QList<int>{3, 0, 4, 1, 2}));
    }

    void firstMatchingIdentifierWins()
    {
        // Two rows under one identifier: the lower row runs, as the
        // identifiers are compared from 1 to 5.
        Rig r;
        // Row 1 now also holds 621, which key 53 leads to, so row 1 runs in place of row 3.
        r.d.setIdentifier(1, 600 + 7 * 3);
        QCOMPARE(r.press(53, 10), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(r.ran, QList<int>{1});
    }

    void keyWithoutMatchingIdentifierRunsNothing()
    {
        Rig r;
        r.d.addGrab(70, 12345);
        // A grabbed key whose identifier no row holds gives Unknown. An ungrabbed key gives
        // NotOurs.
        QCOMPARE(r.press(70, 10), HotKeyDispatcher::Outcome::Unknown);
        QCOMPARE(r.press(71, 11), HotKeyDispatcher::Outcome::NotOurs);
        QVERIFY(r.ran.isEmpty());
    }

    void modifiers_data()
    {
        QTest::addColumn<std::uint16_t>("numLockMask");
        QTest::addColumn<std::uint16_t>("state");
        QTest::addColumn<bool>("runs");
        const std::uint16_t cs = HotKeyDispatcher::HotKeyModifiers;
        QTest::newRow("Ctrl+Shift") << Mod2 << cs << true;
        // Caps Lock, the bit set as Num Lock and mouse buttons are ignored. Any other extra
        // modifier, or a missing Ctrl or Shift, makes the press NotOurs. Mod2 counts as a lock
        // only while it is the Num Lock mask.
        QTest::newRow("Caps Lock on") << Mod2 << std::uint16_t(cs | HotKeyDispatcher::LockMask) << true;
        QTest::newRow("Num Lock on") << Mod2 << std::uint16_t(cs | Mod2) << true;
        QTest::newRow("both locks") << Mod2 << std::uint16_t(cs | Mod2 | HotKeyDispatcher::LockMask) << true;
        QTest::newRow("Num Lock on Mod3") << Mod3 << std::uint16_t(cs | Mod3) << true;
        QTest::newRow("Mod2 is no lock here") << Mod3 << std::uint16_t(cs | Mod2) << false;
        QTest::newRow("mouse button down") << Mod2 << std::uint16_t(cs | Button1) << true;
        QTest::newRow("Shift only") << Mod2 << HotKeyDispatcher::ShiftMask << false;
        QTest::newRow("Ctrl only") << Mod2 << HotKeyDispatcher::ControlMask << false;
        QTest::newRow("Ctrl+Shift+Alt") << Mod2 << std::uint16_t(cs | Mod1) << false;
    }
    void modifiers()
    {
        // While our grab holds the keyboard, other keys come to us with
        // whatever is held then.
        QFETCH(std::uint16_t, numLockMask);
        QFETCH(std::uint16_t, state);
        QFETCH(bool, runs);
        Rig r;
        r.d.setNumLockMask(numLockMask);
        QCOMPARE(r.press(50, 10, 1000, state),
                 runs ? HotKeyDispatcher::Outcome::Ran : HotKeyDispatcher::Outcome::NotOurs);
        QCOMPARE(r.ran.size(), runs ? 1 : 0);
    }

    void heldKeyActsOnce()
    {
        Rig r;
        QCOMPARE(r.press(50, 100), HotKeyDispatcher::Outcome::Ran);
        // Auto-repeat: each release and the press after it share a time.
        for (std::uint32_t t : {600u, 633u, 666u}) {
            // A release and a press with the same time count as a Repeat and run nothing. A
            // release at 700 and a press at 900 differ, so the press runs.
            r.d.keyReleased(50, t);
            QCOMPARE(r.press(50, t), HotKeyDispatcher::Outcome::Repeat);
        }
        r.d.keyReleased(50, 700);
        QCOMPARE(r.press(50, 900), HotKeyDispatcher::Outcome::Ran);
        // Another key's release at the same moment is no repeat of this one.
        r.d.keyReleased(51, 950);
        QCOMPARE(r.press(50, 950), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(r.ran, (QList<int>{0, 0, 0}));
        // The dispatcher counts each Outcome, here the three repeats.
        QCOMPARE(r.d.count(HotKeyDispatcher::Outcome::Repeat), 3);
    }

    void pressWhileBusyIsDroppedForGood()
    {
        Rig r;
        r.busy = true;
        // A press refused while busy is not kept, so clearing busy runs nothing until the next
        // press.
        QCOMPARE(r.press(50, 10), HotKeyDispatcher::Outcome::Busy);
        r.busy = false;
        QVERIFY(r.ran.isEmpty());
        QCOMPARE(r.press(51, 20), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(r.ran, QList<int>{1});
    }

    void pressDuringACommandIsDropped()
    {
        Rig r;
        HotKeyDispatcher::Outcome nested{};
        r.d.setRunner([&](int row) {
            r.ran.append(row);
            if (r.ran.size() == 1)
                nested = r.press(50, 20);
        });
        QCOMPARE(r.press(50, 10), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(nested, HotKeyDispatcher::Outcome::Busy);
        QCOMPARE(r.ran, QList<int>{0});
        QVERIFY(!r.d.isRunning());
    }

    void pressMadeBeforeACommandEndedIsLate_data()
    {
        QTest::addColumn<std::uint32_t>("mark");
        QTest::addColumn<std::uint32_t>("before");
        QTest::addColumn<std::uint32_t>("after");
        QTest::newRow("plain") << 5000u << 4999u << 5000u;
        // The marker is taken when a command ends. A press whose sequence comes before it is Late,
        // and one equal to it runs. In the wrap row, 3 counts as after 0xfffffff0, because the
        // numbers are compared across the wrap.
        QTest::newRow("numbers wrap") << 0xfffffff0u << 0xffffff00u << 3u;
    }
    void pressMadeBeforeACommandEndedIsLate()
    {
        QFETCH(std::uint32_t, mark);
        QFETCH(std::uint32_t, before);
        QFETCH(std::uint32_t, after);
        Rig r;
        r.nextRequest = mark;
        QCOMPARE(r.press(50, 10, mark - 100), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(r.press(50, 20, before), HotKeyDispatcher::Outcome::Late);
        QCOMPARE(r.press(50, 30, after), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(r.ran.size(), 2);
    }

    void commandEndedElsewhereMakesEarlierPressesLate()
    {
        // A clicked command marks its end too.
        Rig r;
        QCOMPARE(r.press(50, 10, 5), HotKeyDispatcher::Outcome::Ran);
        r.nextRequest = 400;
        // commandFinished takes the marker without any hot key, so 399 is Late and 400 runs.
        r.d.commandFinished();
        QCOMPARE(r.press(52, 30, 399), HotKeyDispatcher::Outcome::Late);
        QCOMPARE(r.press(52, 40, 400), HotKeyDispatcher::Outcome::Ran);
        QCOMPARE(r.ran, (QList<int>{0, 2}));
    }

    void failingCommandLeavesTheNextFree()
    {
        Rig r;
        r.d.setRunner([](int) { throw std::runtime_error("no"); });
        // The runner's exception leaves keyPressed, but the running state is still cleared, so the
        // next press runs.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, r.press(50, 10));
        QVERIFY(!r.d.isRunning());
        r.d.setRunner([&](int row) { r.ran.append(row); });
        QCOMPARE(r.press(51, 20, 2000), HotKeyDispatcher::Outcome::Ran);
    }
};

QTEST_GUILESS_MAIN(TestHotKeyDispatcher)
#include "test_hotkeydispatcher.moc"
