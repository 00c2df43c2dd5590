#include "HotKeyCaptions.h"
#include "PortalHotKeys.h"
#include "support/BusTestCase.h"
#include "support/StandInPortal.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(PortalHotKeys::State)

// The hot keys through the desktop portal, against a stand-in portal on a
// bus of the test's own.
class TestPortalHotKeys : public BusTestCase
{
    Q_OBJECT

    struct Keys
    {
        std::unique_ptr<StandInPortal> portal;
        std::unique_ptr<PortalHotKeys> keys;
        QString connection;
        QList<int> ran;
        bool busy = false;

        ~Keys()
        {
            keys.reset();
            QDBusConnection::disconnectFromBus(connection);
            portal.reset();
        }
    };

    // A portal (unless there is to be none) and the program's keys; the
    // portal is set up by prepare before the keys ask it anything.
    std::unique_ptr<Keys> keysWith(bool portal, bool offerShortcuts = true,
                                   const std::function<void(StandInPortal &)> &prepare = {})
    {
        auto k = std::make_unique<Keys>();
        const int n = nextCopy();
        if (portal) {
            k->portal = std::make_unique<StandInPortal>(busAddress(), QStringLiteral("portal%1").arg(n),
                                                        offerShortcuts);
            if (!k->portal->isServing())
                return nullptr;
            if (prepare)
                prepare(*k->portal);
        }
        k->connection = QStringLiteral("program%1").arg(n);
        k->keys = std::make_unique<PortalHotKeys>(connectAs(k->connection));
        Keys *raw = k.get();
        k->keys->dispatcher().setRunner([raw](int row) { raw->ran << row; });
        k->keys->dispatcher().setBusyTest([raw] { return raw->busy; });
        k->keys->start();
        return k;
    }

    static bool settled(const PortalHotKeys &keys) { return keys.state() != PortalHotKeys::State::Asking; }

    static int row(const char *id) { return PortalHotKeys::rowOf(QLatin1String(id)); }

private slots:
    // One session, the five keys bound once: stable ids, what each does,
    // and the designed combinations as the preferred triggers.
    void bindsTheKeysOnce_data()
    {
        QTest::addColumn<bool>("handleAsString");
        QTest::newRow("session handle as a string (portal 1.16)") << true;
        QTest::newRow("session handle as an object path") << false;
    }
    void bindsTheKeysOnce()
    {
        QFETCH(bool, handleAsString);
        auto k = keysWith(true, true, [&](StandInPortal &p) { p.sessionHandleAsString = handleAsString; });
        QVERIFY(k);
        QTRY_VERIFY(settled(*k->keys));
        QCOMPARE(k->keys->state(), PortalHotKeys::State::Bound);
        QCOMPARE(k->portal->sessions.size(), 1);
        QCOMPARE(k->keys->sessionHandle(), k->portal->sessions.first());
        QCOMPARE(k->portal->binds, 1);
        QStringList ids;
        QStringList preferred;
        for (const StandInPortal::Shortcut &s : k->portal->asked) {
            ids << s.first;
            preferred << s.second.value(QStringLiteral("preferred_trigger")).toString();
            QVERIFY(!s.second.value(QStringLiteral("description")).toString().isEmpty());
        }
        QCOMPARE(ids, (QStringList{"next", "start-stop-second-key", "pause-resume", "start-stop", "previous", "trash",
                                   "keep"}));
        QCOMPARE(preferred, (QStringList{"CTRL+SHIFT+b", "CTRL+SHIFT+v", "CTRL+SHIFT+c", "CTRL+SHIFT+x",
                                         "CTRL+SHIFT+z", "CTRL+SHIFT+Delete", "CTRL+SHIFT+k"}));
        QCOMPARE(k->keys->triggers(),
                 (HotKeyCaptions::Triggers{"Ctrl+Shift+B", "Ctrl+Shift+V", "Ctrl+Shift+C", "Ctrl+Shift+X",
                                           "Ctrl+Shift+Z", "Ctrl+Shift+Delete", "Ctrl+Shift+K"}));
        QVERIFY(k->keys->reason().isEmpty());

        // A press runs its row, as an X11 key of that row would.
        k->portal->press(QStringLiteral("start-stop"));
        QTRY_COMPARE(k->ran, QList<int>{row("start-stop")});
        // A press the portal sends before it has answered the round trip
        // made at the command's end was made during the command.
        QTRY_VERIFY(k->keys->caughtUp());
        k->portal->press(QStringLiteral("previous"));
        QTRY_COMPARE(k->ran, (QList<int>{row("start-stop"), row("previous")}));
    }

    // What the user bound in the desktop's dialog is what the captions show;
    // a key left unbound has no trigger.
    void keepsWhatTheUserBound()
    {
        auto k = keysWith(true, true, [](StandInPortal &p) {
            p.userTriggers.insert(QStringLiteral("start-stop"), QStringLiteral("Ctrl+Alt+P"));
            p.userTriggers.insert(QStringLiteral("pause-resume"), QString());
        });
        QVERIFY(k);
        QTRY_COMPARE(k->keys->state(), PortalHotKeys::State::Bound);
        QCOMPARE(k->keys->triggers()[row("start-stop")], QStringLiteral("Ctrl+Alt+P"));
        QCOMPARE(k->keys->triggers()[row("pause-resume")], QString());
        QCOMPARE(k->keys->triggers()[row("next")], QStringLiteral("Ctrl+Shift+B"));

        // Changed later in the desktop's settings.
        QSignalSpy changed(k->keys.get(), &PortalHotKeys::triggersChanged);
        k->portal->rebind({{QStringLiteral("pause-resume"), QStringLiteral("Meta+Space")},
                           {QStringLiteral("next"), QString()}});
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(k->keys->triggers()[row("pause-resume")], QStringLiteral("Meta+Space"));
        QCOMPARE(k->keys->triggers()[row("next")], QString());
        QCOMPARE(k->keys->triggers()[row("start-stop")], QStringLiteral("Ctrl+Alt+P"));
    }

    void withoutKeysTheReasonIsKept_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("offerShortcuts");
        QTest::addColumn<uint>("bindResponse");
        QTest::addColumn<PortalHotKeys::State>("state");
        QTest::addColumn<QString>("reason");
        using S = PortalHotKeys::State;
        QTest::newRow("no portal") << false << true << 0u << S::NoPortal << "no global shortcuts portal";
        QTest::newRow("a portal without GlobalShortcuts")
            << true << false << 0u << S::NoPortal << "no global shortcuts portal";
        QTest::newRow("the user cancelled") << true << true << 1u << S::Refused << "cancelled";
        QTest::newRow("the desktop refused") << true << true << 2u << S::Refused << "refused";
    }
    void withoutKeysTheReasonIsKept()
    {
        QFETCH(bool, portal);
        QFETCH(bool, offerShortcuts);
        QFETCH(uint, bindResponse);
        QFETCH(PortalHotKeys::State, state);
        QFETCH(QString, reason);
        auto k = keysWith(portal, offerShortcuts, [&](StandInPortal &p) { p.bindResponse = bindResponse; });
        QVERIFY(k);
        QTRY_VERIFY(settled(*k->keys));
        QCOMPARE(k->keys->state(), state);
        QVERIFY2(k->keys->reason().contains(reason), qPrintable(k->keys->reason()));
        QCOMPARE(k->keys->triggers(), HotKeyCaptions::Triggers());
        if (k->portal && !k->portal->sessions.isEmpty()) {
            k->portal->press(QStringLiteral("next"));
            // The press has reached the program's keys.
            QVERIFY(roundTrip(QDBusConnection(k->connection), QLatin1String(PortalHotKeys::Service)));
        }
        QVERIFY(k->ran.isEmpty());
    }

    void withoutABusThereIsNoPortal()
    {
        QDBusConnection nowhere =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
        PortalHotKeys keys(nowhere);
        QSignalSpy changed(&keys, &PortalHotKeys::stateChanged);
        keys.start();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(keys.state(), PortalHotKeys::State::NoPortal);
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }

    // Presses of another session (another program, or an earlier copy) and
    // of ids that are not ours do nothing.
    void onlyOurSessionsKeysAct()
    {
        auto k = keysWith(true);
        QVERIFY(k);
        QTRY_COMPARE(k->keys->state(), PortalHotKeys::State::Bound);
        k->portal->press(QStringLiteral("next"), QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/other"));
        k->portal->press(QStringLiteral("not-ours"));
        k->portal->press(QStringLiteral("pause-resume"));
        QTRY_COMPARE(k->ran, QList<int>{row("pause-resume")});
        QCOMPARE(k->keys->dispatcher().count(HotKeyDispatcher::Outcome::Ran), 1);
    }

    // One command at a time: a press while a box is open is dropped, not
    // run later; so is one made while a command ran.
    void onePressAtATime()
    {
        auto k = keysWith(true);
        QVERIFY(k);
        QTRY_COMPARE(k->keys->state(), PortalHotKeys::State::Bound);
        HotKeyDispatcher &d = k->keys->dispatcher();

        k->busy = true;
        k->portal->press(QStringLiteral("next"));
        QTRY_COMPARE(d.count(HotKeyDispatcher::Outcome::Busy), 1);
        k->busy = false;
        // All the portal sent with the press has reached the program.
        QVERIFY(roundTrip(QDBusConnection(k->connection), QLatin1String(PortalHotKeys::Service)));
        QVERIFY(k->ran.isEmpty());

        // The command of the first press takes a while; the second press is
        // made meanwhile, has reached the program before the command ends
        // and is handled only once it has.
        StandInPortal *portal = k->portal.get();
        bool reachedMeanwhile = false;
        d.setRunner([&, portal](int row) {
            k->ran << row;
            if (k->ran.size() == 1) {
                portal->press(QStringLiteral("next"));
                reachedMeanwhile =
                    blockingRoundTrip(QDBusConnection(k->connection), QLatin1String(PortalHotKeys::Service));
            }
        });
        portal->press(QStringLiteral("next"));
        QTRY_COMPARE(d.count(HotKeyDispatcher::Outcome::Late), 1);
        QVERIFY(reachedMeanwhile);
        QCOMPARE(k->ran.size(), 1);
        // And the next press after that acts again.
        QTRY_VERIFY(k->keys->caughtUp());
        portal->press(QStringLiteral("previous"));
        QTRY_COMPARE(k->ran.size(), 2);
    }

    // The desktop's own portal frontend (xdg-desktop-portal) between the
    // program and a stand-in backend: the session handle as that frontend
    // sends it, the bind and a press relayed.
    void throughTheDesktopsOwnPortal()
    {
        const QString frontend = QStringLiteral("/usr/libexec/xdg-desktop-portal");
        if (!QFileInfo(frontend).isExecutable())
            QSKIP("xdg-desktop-portal is not installed");
        const QString backendName = QStringLiteral("org.freedesktop.impl.portal.desktop.tessalooptest");
        const int n = nextCopy();
        StandInPortalBackend backend(busAddress(), QStringLiteral("backend%1").arg(n), backendName);
        QVERIFY(backend.isServing());
        backend.userTriggers.insert(QStringLiteral("next"), QStringLiteral("Ctrl+Alt+N"));

        QTemporaryDir portals;
        QVERIFY(portals.isValid());
        QFile portal(portals.filePath(QStringLiteral("tessalooptest.portal")));
        QVERIFY(portal.open(QIODevice::WriteOnly));
        portal.write(QStringLiteral("[portal]\nDBusName=%1\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts;\n"
                                    "UseIn=tessalooptest\n")
                         .arg(backendName)
                         .toUtf8());
        portal.close();

        QProcess desktopPortal;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals.path());
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("tessalooptest"));
        desktopPortal.setProcessEnvironment(env);
        desktopPortal.setProcessChannelMode(QProcess::ForwardedChannels);
        desktopPortal.start(frontend, {QStringLiteral("--replace")});
        QVERIFY(desktopPortal.waitForStarted(10000));
        const auto stop = qScopeGuard([&] {
            desktopPortal.terminate();
            if (!desktopPortal.waitForFinished(5000))
                desktopPortal.kill();
        });
        BusClient watcher(busAddress(), QStringLiteral("frontend-watcher%1").arg(n));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.nameHasOwner(QLatin1String(PortalHotKeys::Service)), 20000);

        const QString connection = QStringLiteral("program%1").arg(n);
        QList<int> ran;
        {
            PortalHotKeys keys(connectAs(connection));
            keys.dispatcher().setRunner([&](int row) { ran << row; });
            keys.start();
            QTRY_VERIFY_WITH_TIMEOUT(keys.state() != PortalHotKeys::State::Asking, 20000);
            QVERIFY2(keys.state() == PortalHotKeys::State::Bound, qPrintable(keys.reason()));
            QCOMPARE(backend.sessions.size(), 1);
            QCOMPARE(backend.sessions.first(), keys.sessionHandle());
            QCOMPARE(backend.asked.size(), qsizetype(HotKeyTable.size()));
            QCOMPARE(keys.triggers()[row("next")], QStringLiteral("Ctrl+Alt+N"));
            QCOMPARE(keys.triggers()[row("start-stop")], QStringLiteral("Ctrl+Shift+X"));

            backend.press(QStringLiteral("next"));
            QTRY_COMPARE(ran, QList<int>{row("next")});
        }
        QDBusConnection::disconnectFromBus(connection);
    }
};

QTEST_GUILESS_MAIN(TestPortalHotKeys)
#include "test_portalhotkeys.moc"
