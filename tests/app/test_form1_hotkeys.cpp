/*
 * Tests the five global key combinations on a private X server. Each test presses keys with
 * xdotool and reads the HotKeyDispatcher's per-outcome counts (Ran, Busy, Late, Repeat) to know
 * when a press has been dealt with. Window builds a three-file window whose player is a
 * HookedPlayer, so a test can act in the middle of a file load. Its ready() waits for the play
 * list and, once the window is shown, for the keys to be armed. Helper runs a separate X client
 * that takes the focus or holds a combination and prints the keys it gets. Some cases compare
 * against a second window whose buttons are clicked instead.
 */
#include "XcbHotKeys.h"
#include "playlist/ListingGate.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "support/FileBytes.h"
#include "support/Form1Fixture.h"
#include "support/PrivateXServer.h"
#include "support/TouchFile.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

using Outcome = HotKeyDispatcher::Outcome;

// True only for exit status 0, so a failed start or a crash of xdotool also counts as failure.
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

QString helperPath()
{
    // The helper is found under TESSALOOP_TEST_BINARY_DIR.
    return qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tests/tl_x_client");
}

// Modifier and lock state of the keyboard, as the server has it now.
std::uint16_t keyboardState()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    // The pointer query's mask carries the modifier and lock bits. A failed reply reads as 0.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const std::uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

// Presses Ctrl+Shift+B and returns once the server has the key down, without
// letting the window's loop run: the press is then made before whatever runs.
bool pressBWithoutTheLoop()
{
    if (!xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+b")}))
        return false;
    // A separate connection is used, so polling the server never runs Qt's event handling.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    // The first keycode for 'b' is used. If there is none, it stays 0, the loop is skipped and the
    // function returns false.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'b');
    const xcb_keycode_t b = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    bool down = false;
    // Polls at most 10000 times with a 1 ms pause, about ten seconds. Keycode b is bit b % 8 of
    // byte b / 8: keycode 56, for example, is bit 0 of byte 7.
    for (int i = 0; i < 10000 && !down && b; ++i) {
        auto *keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
        down = keymap && (keymap->keys[b / 8] & (1 << (b % 8)));
        std::free(keymap);
        if (!down)
            ::usleep(1000);
    }
    xcb_disconnect(c);
    // The key is released even if it was never seen down. The result is true only if it was seen
    // down and the release succeeded.
    return xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+b")}) && down;
}

// A player whose first load runs a hook, in the middle of a command.
class HookedPlayer : public FakePlayer
{
public:
    // Cleared by std::exchange before it runs, so it fires at the first load after it is set, and
    // a load inside the hook does not run it again.
    std::function<void()> onLoad;
    void setFileName(const QString &path) override
    {
        if (auto hook = std::exchange(onLoad, nullptr))
            hook();
        FakePlayer::setFileName(path);
    }
};

// Three files in the file list, in-order mode; armed when asked.
struct Window
{
    Form1Fixture fx;
    QStringList files;
    Form1 *form = nullptr;
    HookedPlayer *hooked = nullptr;

    // makeFakePlayer is set before load(), so the fixture's player is a HookedPlayer. hooked
    // points into it and does not own it. With show false, arming can be tested later.
    explicit Window(bool show = true)
    {
        files = fx.prepareThreeFilesInOrder();
        fx.makeFakePlayer = [this] {
            auto p = std::make_unique<HookedPlayer>();
            hooked = p.get();
            return std::unique_ptr<FakePlayer>(std::move(p));
        };
        form = &fx.load();
        fx.setDurations(files, 30.0);
        if (show)
            form->show();
    }

    bool armed() const { return fx.program->globalKeys().xcbKeys() != nullptr; }
    // The play list is built (on the worker) and, once shown, the keys armed.
    bool ready()
    {
        // A hidden window is ready once its play list is built, since it never arms. A shown one
        // must also be armed. Both wait up to 20 seconds.
        return QTest::qWaitFor(
            [&] { return form->session().lists().playList().count() == files.size() && (!form->isVisible() || armed()); }, 20000);
    }
    HotKeyDispatcher &keys() { return fx.program->globalKeys().xcbKeys()->dispatcher(); }
    int count(Outcome o) { return keys().count(o); }

    // Presses a combination and waits until the window has dealt with it.
    bool press(const QString &combination, Outcome expected = Outcome::Ran)
    {
        // Takes the count of the expected outcome first, then presses and releases the
        // combination. It succeeds once that count rises within ten seconds. Busy or Late can be
        // expected in place of Ran.
        const int before = count(expected);
        return xdotool({QStringLiteral("key"), combination})
            && QTest::qWaitFor([&] { return count(expected) > before; }, 10000);
    }

    QStringList loadedNames() const
    {
        QStringList names;
        for (const QString &path : fx.player->loads)
            names << QFileInfo(path).fileName();
        return names;
    }
};

// Reads an X client helper's lines as they come.
struct Helper
{
    QProcess process;
    QList<QByteArray> lines;

    bool start(const QString &mode)
    {
        process.start(helperPath(), {mode});
        return process.waitForStarted(10000) && waitForLine("ready");
    }
    // Adds every complete line received, trimmed, so earlier lines stay searchable. Returns false
    // when ten seconds pass with no new output.
    bool waitForLine(const QByteArray &line)
    {
        for (;;) {
            while (process.canReadLine())
                lines << process.readLine().trimmed();
            if (lines.contains(line))
                return true;
            if (!process.waitForReadyRead(10000))
                return false;
        }
    }
    ~Helper()
    {
        // Closes the helper's input and waits up to ten seconds, killing it if it is still
        // running.
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
    }
};

}

// The five combinations reach the window's commands from anywhere on the
// display, one at a time.
class TestForm1HotKeys : public QObject
{
    Q_OBJECT

private slots:
    void armedAtTheFirstTickAfterTheWindowShows()
    {
        // While hidden, the timer's tick arms nothing. After the show, the keys are armed, the
        // timer stops and every HotKeyTable row is registered, with no box shown.
        Window w(false);
        QVERIFY(timer1(*w.form)->isActive());
        // Its tick while hidden arms nothing; the first one after the show does.
        QSignalSpy ticks(timer1(*w.form), &QTimer::timeout);
        QVERIFY(ticks.wait());
        QVERIFY(!w.armed());
        w.form->show();
        QVERIFY(w.ready());
        QVERIFY(!timer1(*w.form)->isActive());
        for (int row = 0; row < int(HotKeyTable.size()); ++row)
            QVERIFY(w.fx.program->globalKeys().xcbKeys()->isRegistered(row));
        QVERIFY(w.fx.boxes.shown.isEmpty());
    }

    // Each row lists the combinations pressed and the buttons that must give the same captions,
    // loads, player state and boxes when clicked.
    void combinationRunsItsButtonsCommand_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("X starts") << QStringList{"x"} << QStringList{"PushButton1"};
        QTest::newRow("V starts") << QStringList{"v"} << QStringList{"PushButton1"};
        QTest::newRow("X then V toggles twice") << QStringList{"x", "v"} << QStringList{"PushButton1", "PushButton1"};
        QTest::newRow("V then X toggles twice") << QStringList{"v", "x"} << QStringList{"PushButton1", "PushButton1"};
        QTest::newRow("C while stopped") << QStringList{"c"} << QStringList{"PushButton4"};
        QTest::newRow("C pauses and resumes")
            << QStringList{"x", "c", "c"} << QStringList{"PushButton1", "PushButton4", "PushButton4"};
        QTest::newRow("B and Z move in order")
            << QStringList{"b", "b", "z", "z"}
            << QStringList{"PushButton7", "PushButton7", "PushButton6", "PushButton6"};
        QTest::newRow("Z from stopped, then X stops")
            << QStringList{"z", "x"} << QStringList{"PushButton6", "PushButton1"};
    }
    void combinationRunsItsButtonsCommand()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, buttons);
        // The same commands clicked on a window of their own, as reference.
        Window clicked(false);
        QVERIFY(clicked.ready());
        Window w;
        QVERIFY(w.ready());
        for (int i = 0; i < keys.size(); ++i) {
            QVERIFY2(w.press(QStringLiteral("ctrl+shift+") + keys[i]), qPrintable(keys[i]));
            clicked.form->findChild<QPushButton *>(buttons[i])->click();
            QCOMPARE(control<QPushButton>(*w.form, "PushButton1")->text(), control<QPushButton>(*clicked.form, "PushButton1")->text());
            QCOMPARE(control<QPushButton>(*w.form, "PushButton4")->text(), control<QPushButton>(*clicked.form, "PushButton4")->text());
            QCOMPARE(w.loadedNames(), clicked.loadedNames());
            QCOMPARE(w.fx.player->State(), clicked.fx.player->State());
            QCOMPARE(w.fx.boxes.messages(), clicked.fx.boxes.messages());
        }
        // Every press ran, with none dropped.
        QCOMPARE(w.count(Outcome::Ran), keys.size());
    }

    // The culling keys act on the file heard, from anywhere.
    void cullingKeysKeepAndTrashTheFileHeard()
    {
        // Ctrl+Shift+K writes the file being heard to the keep list as an extended M3U.
        // Ctrl+Shift+Delete trashes it, plays the next file and shows no box.
        Window w;
        QVERIFY(w.ready());
        QVERIFY(w.press(QStringLiteral("ctrl+shift+x")));
        QVERIFY(w.press(QStringLiteral("ctrl+shift+k")));
        const QString keepList = w.form->session().culling().keepListPath();
        QCOMPARE(readFile(keepList), "#EXTM3U\n" + w.files[0].toUtf8() + '\n');
        QVERIFY(w.press(QStringLiteral("ctrl+shift+Delete")));
        QVERIFY(!QFileInfo::exists(w.files[0]));
        QCOMPARE(w.fx.player->loads.last(), w.files[1]);
        QCOMPARE(w.form->session().lists().fileList().items(), (QStringList{w.files[1], w.files[2]}));
        QVERIFY(w.fx.boxes.shown.isEmpty());
    }

    void pauseAndResumeShowTheirCaptions()
    {
        Window w;
        QVERIFY(w.ready());
        QVERIFY(w.press(QStringLiteral("ctrl+shift+x")));
        QCOMPARE(control<QPushButton>(*w.form, "PushButton4")->text(), QStringLiteral("Pause (Ctrl+Shift+C)"));
        QVERIFY(w.press(QStringLiteral("ctrl+shift+c")));
        QCOMPARE(control<QPushButton>(*w.form, "PushButton4")->text(), QStringLiteral("Resume (Ctrl+Shift+C)"));
        QCOMPARE(w.fx.player->State(), int(Player::Paused));
        QVERIFY(w.press(QStringLiteral("ctrl+shift+c")));
        QCOMPARE(control<QPushButton>(*w.form, "PushButton4")->text(), QStringLiteral("Pause (Ctrl+Shift+C)"));
        QCOMPARE(w.fx.player->State(), int(Player::Playing));
    }

    // The keys still work while another client has the focus and the window is unmapped, and the
    // focused client never sees the combinations.
    void actsWhileAnotherClientHasTheFocusAndTheWindowIsMinimised()
    {
        Window w;
        QVERIFY(w.ready());
        Helper other;
        QVERIFY(other.start(QStringLiteral("focus")));
        // The helper's first line holds its window id after a seven-character prefix, and the id
        // is compared with xdotool's focus output.
        const QByteArray otherWindow = other.lines.first().mid(7);
        w.form->showMinimized();
        // Iconified: off the screen, as a window manager leaves it.
        QVERIFY(xdotool({QStringLiteral("windowunmap"), QString::number(w.form->winId())}));
        QProcess focus;
        focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        QVERIFY(focus.waitForFinished(10000));
        QCOMPARE(focus.readAllStandardOutput().trimmed(), otherWindow);

        // From stopped, B plays the next file, "two.mp3". X then stops it.
        QVERIFY(w.press(QStringLiteral("ctrl+shift+b")));
        QCOMPARE(w.loadedNames(), QStringList{"two.mp3"});
        QVERIFY(w.press(QStringLiteral("ctrl+shift+x")));
        QCOMPARE(control<QPushButton>(*w.form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));

        // The focused client got the plain key but none of the combinations.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("q")}));
        // 0x71, 0x62 and 0x78 are the keysyms of q, b and x.
        QVERIFY(other.waitForLine("press 0x71"));
        QVERIFY(!other.lines.contains("press 0x62"));
        QVERIFY(!other.lines.contains("press 0x78"));
    }

    // Each row turns on the given locks and gives the server mask bits they must set.
    void locksDoNotMatter_data()
    {
        QTest::addColumn<QStringList>("locks");
        QTest::addColumn<int>("mask");
        QTest::newRow("Num Lock") << QStringList{"Num_Lock"} << int(XCB_MOD_MASK_2);
        QTest::newRow("Caps Lock") << QStringList{"Caps_Lock"} << int(XCB_MOD_MASK_LOCK);
        QTest::newRow("both") << QStringList{"Num_Lock", "Caps_Lock"} << int(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK);
    }
    void locksDoNotMatter()
    {
        QFETCH(QStringList, locks);
        QFETCH(int, mask);
        Window w;
        QVERIFY(w.ready());
        // The locks must be off before the test, or pressing them would turn them off.
        QCOMPARE(keyboardState() & mask, 0);
        // Presses each lock again when the test ends, even if a check fails, so later tests start
        // with the locks off.
        struct Toggle
        {
            QStringList locks;
            ~Toggle()
            {
                for (const QString &l : locks)
                    xdotool({QStringLiteral("key"), l});
            }
        };
        Toggle on{locks};
        for (const QString &l : locks)
            xdotool({QStringLiteral("key"), l});
        QCOMPARE(keyboardState() & mask, mask);

        QVERIFY(w.press(QStringLiteral("ctrl+shift+x")));
        QCOMPARE(control<QPushButton>(*w.form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        QVERIFY(w.press(QStringLiteral("ctrl+shift+b")));
        QCOMPARE(w.loadedNames(), (QStringList{"one.mp3", "two.mp3"}));
    }

    // The helper holds the combination before the window arms. The window then leaves its row 4
    // unregistered without a box, while the other four combinations still run.
    void combinationHeldByAnotherClientIsLeftOutSilently()
    {
        Helper other;
        QVERIFY(other.start(QStringLiteral("grab")));
        Window w;
        QVERIFY(w.ready());
        QVERIFY(!w.fx.program->globalKeys().xcbKeys()->isRegistered(4));
        QVERIFY(w.fx.boxes.shown.isEmpty());

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+z")}));
        QVERIFY(other.waitForLine("press 0x7a"));
        for (const char *key : {"ctrl+shift+x", "ctrl+shift+c", "ctrl+shift+v", "ctrl+shift+b"})
            QVERIFY2(w.press(QLatin1String(key)), key);
        QCOMPARE(w.count(Outcome::Ran), 4);
        QCOMPARE(w.loadedNames(), (QStringList{"one.mp3", "two.mp3"}));
        QVERIFY(w.fx.boxes.shown.isEmpty());
    }

    // A second copy of the program gets no hot keys and shows no box about it, and the first copy
    // keeps them.
    void secondCopyGetsNoHotKeysAndSaysNothing()
    {
        Window w;
        QVERIFY(w.ready());

        QProcess second;
        // Kills the second copy if the test ends while it still runs.
        struct Ender
        {
            QProcess &p;
            ~Ender()
            {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(10000);
                }
            }
        } ender{second};
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tessaloop"), {});
        QVERIFY(second.waitForStarted(10000));
        const QString pid = QString::number(second.processId());
        // Lists the visible windows of the second copy that have any name.
        const auto windows = [&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), pid, QStringLiteral("--name"), QStringLiteral(".")});
            search.waitForFinished(10000);
            return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        QVERIFY(QTest::qWaitFor([&] { return windows().size() == 1; }, 20000));
        const QString mainWindow = windows().first();

        // Its Help box tells that its loop has run past the arming.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), mainWindow, QStringLiteral("400"),
                         QStringLiteral("313"), QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(QTest::qWaitFor([&] { return windows().size() >= 2; }, 20000));
        const QStringList shown = windows();
        QCOMPARE(shown.size(), 2);
        for (const QString &id : shown) {
            QProcess name;
            name.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id});
            QVERIFY(name.waitForFinished(10000));
            QCOMPARE(name.readAllStandardOutput().trimmed(), QByteArray("Tessaloop"));
        }

        // The keys still act on the first copy.
        QVERIFY(w.press(QStringLiteral("ctrl+shift+b")));
        QCOMPARE(w.loadedNames(), QStringList{"two.mp3"});
        QCOMPARE(windows().size(), 2);

        // SIGTERM lets the copy end normally, and the wait allows 15 seconds for that.
        if (second.processId() > 0)
            ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(15000));
    }

    void pressWhileABoxOrDialogIsOpenIsDropped_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("message box") << false;
        QTest::newRow("dialog") << true;
    }
    // A press while a modal dialog or a message box is open counts as Busy and is never run later:
    // the next X loads only "one.mp3".
    void pressWhileABoxOrDialogIsOpenIsDropped()
    {
        QFETCH(bool, dialog);
        Window w;
        QVERIFY(w.ready());
        bool dropped = false;
        const auto pressMeanwhile = [&] { dropped = w.press(QStringLiteral("ctrl+shift+b"), Outcome::Busy); };
        if (dialog) {
            QDialog d(w.form);
            // Runs inside the dialog's exec() loop, presses, then closes the dialog.
            QTimer::singleShot(0, &d, [&] {
                pressMeanwhile();
                d.reject();
            });
            d.exec();
        } else {
            w.fx.boxes.whileOpen = pressMeanwhile;
            control<QPushButton>(*w.form, "PushButton9")->click(); // Help
            w.fx.boxes.whileOpen = nullptr;
        }
        QVERIFY(dropped);
        QVERIFY(w.fx.player->loads.isEmpty());
        // Not run later either: the next press is the only command.
        QVERIFY(w.press(QStringLiteral("ctrl+shift+x")));
        QCOMPARE(w.loadedNames(), QStringList{"one.mp3"});
        QCOMPARE(w.count(Outcome::Ran), 1);
    }

    void pressDuringACommandIsDropped()
    {
        // Two quick presses: the second comes while the first one's file loads.
        Window w;
        QVERIFY(w.ready());
        bool secondPressed = false;
        // The hook runs during the first load, so the second B reaches the server before the first
        // command ends. It is counted Late, and only "two.mp3" is loaded.
        w.hooked->onLoad = [&] { secondPressed = pressBWithoutTheLoop(); };
        QVERIFY(w.press(QStringLiteral("ctrl+shift+b")));
        QVERIFY(secondPressed);
        QTRY_COMPARE(w.count(Outcome::Late), 1);
        QCOMPARE(w.loadedNames(), QStringList{"two.mp3"});
        QCOMPARE(w.count(Outcome::Ran), 1);
    }

    // The same holds when the running command comes from a click: the press during its load is
    // Late.
    void pressDuringAClickedCommandIsDropped()
    {
        Window w;
        QVERIFY(w.ready());
        bool pressed = false;
        w.hooked->onLoad = [&] { pressed = pressBWithoutTheLoop(); };
        control<QPushButton>(*w.form, "PushButton1")->click();
        QVERIFY(pressed);
        QTRY_COMPARE(w.count(Outcome::Late), 1);
        QCOMPARE(w.loadedNames(), QStringList{"one.mp3"});
    }

    // A hot key reaches the same handlers as the buttons, so it waits for a
    // play list still being built; another press meanwhile is dropped.
    void pressWhileThePlayListIsBuiltWaitsForIt()
    {
        Form1Fixture fx;
        const QString folder = fx.home.makeDir(QStringLiteral("music")) + QLatin1Char('/');
        for (const char *name : {"one.mp3", "two.mp3"})
            touchFile(folder + QLatin1String(name));
        fx.prepareSettingsInOrder({{QStringLiteral("ListView3"), folder + QLatin1Char(';')}});
        ListingGate gate;
        // Releases the gate even if a check fails early, so the worker is never left held.
        const auto open = qScopeGuard([&] { gate.release(); });
        gate.hold();
        fx.listFiles = gate.lister();
        Form1 &form = fx.load();
        form.show();
        QVERIFY(gate.waitUntilHeld());
        // The keys arm even though the play list is still held.
        QVERIFY(QTest::qWaitFor([&] { return fx.program->globalKeys().xcbKeys() != nullptr; }, 20000));
        HotKeyDispatcher &keys = fx.program->globalKeys().xcbKeys()->dispatcher();

        // X runs and waits for the held play list. B meanwhile is Busy, and nothing loads and no
        // box shows until the gate opens.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+x")}));
        QVERIFY(QTest::qWaitFor([&] { return keys.count(Outcome::Ran) == 1; }, 10000));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+b")}));
        QVERIFY(QTest::qWaitFor([&] { return keys.count(Outcome::Busy) == 1; }, 10000));
        QVERIFY(fx.player->loads.isEmpty());
        QVERIFY(fx.boxes.shown.isEmpty());

        gate.release();
        QTRY_COMPARE(fx.player->loads.size(), 1);
        // The one load is checked against play list item 1.
        QCOMPARE(fx.player->loads.first(), form.session().lists().playList().item(1));
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        // The dropped press never runs: the next press, which stops, is the
        // only command after the held one.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+x")}));
        QVERIFY(QTest::qWaitFor([&] { return keys.count(Outcome::Ran) == 2; }, 10000));
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QCOMPARE(fx.player->loads.size(), 1);
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    // Holding B makes the server repeat it. The repeats count as Repeat, the command runs once and
    // only "two.mp3" loads. A fresh press afterwards moves on to "three.mp3".
    void heldCombinationActsOnce()
    {
        Window w;
        QVERIFY(w.ready());
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+b")}));
        const bool repeated = QTest::qWaitFor([&] { return w.count(Outcome::Repeat) >= 3; }, 10000);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+b")}));
        QVERIFY2(repeated, "the server did not repeat the held key");
        QCOMPARE(w.count(Outcome::Ran), 1);
        QCOMPARE(w.loadedNames(), QStringList{"two.mp3"});
        // Released and pressed again: a new press.
        QVERIFY(w.press(QStringLiteral("ctrl+shift+b")));
        QCOMPARE(w.loadedNames(), (QStringList{"two.mp3", "three.mp3"}));
    }
};

// The tests run inside a private X server with a QApplication.
int main(int argc, char **argv)
{
    return execOnPrivateXServer<QApplication, TestForm1HotKeys>(argc, argv);
}

#include "test_form1_hotkeys.moc"
