#include "names/ApplicationId.h"
#include "PortalHotKeys.h"
#include "support/BusTestCase.h"
#include "support/Form1Fixture.h"
#include "support/PostedEvents.h"
#include "support/StandInPortal.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.tessaloop");

}

// The window without X11 (Qt's offscreen platform stands in for a native
// Wayland window): its hot keys come from a stand-in desktop portal on a bus
// of the test's own.
class TestForm1Portal : public BusTestCase
{
    Q_OBJECT

    // Three files in list order, served on the bus, shown: the keys are
    // asked for at the first tick after the show.
    struct Window
    {
        Form1Fixture fx;
        QStringList files;
        Form1 *form = nullptr;
        QString connection;

        ~Window()
        {
            fx.program.reset();
            QDBusConnection::disconnectFromBus(connection);
        }
    };

    std::unique_ptr<Window> window()
    {
        auto w = std::make_unique<Window>();
        w->files = w->fx.prepareThreeFilesInOrder();
        w->form = &w->fx.load();
        w->fx.setDurations(w->files, 30.0);
        w->connection = QStringLiteral("window%1").arg(nextCopy());
        if (!w->fx.program->startBusServices(connectAs(w->connection)))
            return nullptr;
        w->form->show();
        if (!QTest::qWaitFor([&] { return w->form->session().lists().playList().count() == 3; }, 20000))
            return nullptr;
        return w;
    }

    std::unique_ptr<StandInPortal> portal(const std::function<void(StandInPortal &)> &prepare = {})
    {
        auto p = std::make_unique<StandInPortal>(busAddress(), QStringLiteral("portal%1").arg(nextCopy()));
        if (prepare)
            prepare(*p);
        return p->isServing() ? std::move(p) : nullptr;
    }

    static bool settled(Window &w)
    {
        PortalHotKeys *keys = w.fx.program->globalKeys().portalKeys();
        return keys && keys->state() != PortalHotKeys::State::Asking;
    }

private slots:
    void theWindowHasNoX11() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen")); }

    // The captions name what the user bound; a key left unbound drops out.
    // A press runs the button's command, and the captions follow its state.
    void captionsFollowWhatTheDesktopBound()
    {
        auto p = portal([](StandInPortal &p) {
            p.userTriggers.insert(QStringLiteral("start-stop"), QStringLiteral("Ctrl+Alt+P"));
            p.userTriggers.insert(QStringLiteral("pause-resume"), QString());
        });
        QVERIFY(p);
        auto w = window();
        QVERIFY(w);
        Form1 &form = *w->form;
        QTRY_VERIFY(settled(*w));
        QCOMPARE(w->fx.program->globalKeys().portalKeys()->state(), PortalHotKeys::State::Bound);
        QVERIFY(w->fx.program->globalKeys().xcbKeys() == nullptr);
        // Named to the desktop once, before the session was made.
        QCOMPARE(p->registered, QStringList{QLatin1String(ApplicationId)});
        QCOMPARE(p->registeredBefore, QList<int>{0});
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Alt+P)"));
        QCOMPARE(control<QPushButton>(form, "PushButton4")->text(), QStringLiteral("Pause"));
        QCOMPARE(control<QPushButton>(form, "PushButton6")->text(), QStringLiteral("Previous MP3 (Ctrl+Shift+Z)"));
        QCOMPARE(control<QPushButton>(form, "PushButton7")->text(), QStringLiteral("Next MP3 (Ctrl+Shift+B)"));

        p->press(QStringLiteral("start-stop"));
        QTRY_COMPARE(w->fx.player->loads, QStringList{w->files.first()});
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Alt+P)"));
        // The state the bus reports comes from the commands, not the texts.
        BusClient client(busAddress(), QStringLiteral("watcher") + w->connection);
        QCOMPARE(client.property(MprisName, BusClient::Player, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Playing"));

        // The second start/stop key works too, unadvertised.
        QTRY_VERIFY(w->fx.program->globalKeys().portalKeys()->caughtUp());
        p->press(QStringLiteral("start-stop-second-key"));
        QTRY_COMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Alt+P)"));

        // Bound anew in the desktop's settings.
        p->rebind({{QStringLiteral("pause-resume"), QStringLiteral("Meta+P")},
                   {QStringLiteral("previous"), QString()}});
        QTRY_COMPARE(control<QPushButton>(form, "PushButton4")->text(), QStringLiteral("Pause (Meta+P)"));
        QCOMPARE(control<QPushButton>(form, "PushButton6")->text(), QStringLiteral("Previous MP3"));
        QCOMPARE(w->fx.boxes.messages(), QStringList());
        QCOMPARE(w->fx.boxes.notices(), QStringList());
    }

    void aPressWhileABoxIsOpenIsDropped()
    {
        auto p = portal();
        QVERIFY(p);
        auto w = window();
        QVERIFY(w);
        QTRY_VERIFY(settled(*w));
        HotKeyDispatcher &keys = w->fx.program->globalKeys().portalKeys()->dispatcher();
        bool droppedMeanwhile = false;
        w->fx.boxes.whileOpen = [&] {
            p->press(QStringLiteral("next"));
            droppedMeanwhile =
                QTest::qWaitFor([&] { return keys.count(HotKeyDispatcher::Outcome::Busy) > 0; }, 5000);
        };
        control<QPushButton>(*w->form, "PushButton9")->click();
        w->fx.boxes.whileOpen = nullptr;
        QVERIFY(droppedMeanwhile);
        QCOMPARE(keys.count(HotKeyDispatcher::Outcome::Busy), 1);
        QVERIFY(w->fx.player->loads.isEmpty());
        // Once the box is closed a press acts. The dropped one never runs:
        // it would have before this one, which is the only command.
        QTRY_VERIFY(w->fx.program->globalKeys().portalKeys()->caughtUp());
        p->press(QStringLiteral("next"));
        QTRY_COMPARE(keys.count(HotKeyDispatcher::Outcome::Ran), 1);
        QCOMPARE(w->fx.player->loads.size(), 1);
    }

    // Without keys the captions stay as designed; the buttons' tips say why
    // and what to bind instead, and a box says it once, not at every start.
    void withoutKeysTheUserIsToldOnce_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<uint>("bindResponse");
        QTest::addColumn<QString>("why");
        QTest::newRow("no portal") << false << 0u << "no global shortcuts portal";
        QTest::newRow("the user cancelled the dialog") << true << 1u << "cancelled";
    }
    void withoutKeysTheUserIsToldOnce()
    {
        QFETCH(bool, portalRuns);
        QFETCH(uint, bindResponse);
        QFETCH(QString, why);
        std::unique_ptr<StandInPortal> p;
        if (portalRuns) {
            p = portal([&](StandInPortal &p) { p.bindResponse = bindResponse; });
            QVERIFY(p);
        }
        auto w = window();
        QVERIFY(w);
        Form1 &form = *w->form;
        QTRY_VERIFY(settled(*w));
        // Told beside the window: no box that would hold commands back.
        QTRY_COMPARE(w->fx.boxes.notices().size(), 1);
        QCOMPARE(w->fx.boxes.messages(), QStringList());
        QVERIFY(!w->fx.boxes.isShowing());
        const QString told = w->fx.boxes.notices().first();
        QVERIFY2(told.contains(why), qPrintable(told));
        for (const char *command : {"tessaloop --start-stop", "tessaloop --pause-resume", "tessaloop --previous",
                                    "tessaloop --next"})
            QVERIFY2(told.contains(QLatin1String(command)), command);
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QCOMPARE(control<QPushButton>(form, "PushButton7")->text(), QStringLiteral("Next MP3 (Ctrl+Shift+B)"));
        QVERIFY2(control<QPushButton>(form, "PushButton7")->toolTip().contains(QLatin1String("tessaloop --next")),
                 qPrintable(control<QPushButton>(form, "PushButton7")->toolTip()));
        QVERIFY(control<QPushButton>(form, "PushButton7")->toolTip().contains(why));
        QVERIFY(control<QPushButton>(form, "PushButton4")->toolTip().contains(QLatin1String("tessaloop --pause-resume")));
        QTRY_COMPARE(w->fx.stored(QStringLiteral("NoHotKeysTold")), QStringLiteral("1"));

        // The next start says nothing, and the tips still do.
        w->fx.boxes.clear();
        w->fx.program.reset();
        Form1 &again = w->fx.load();
        QVERIFY(w->fx.program->startBusServices(connectAs(w->connection)));
        again.show();
        QTRY_VERIFY(settled(*w));
        QTRY_VERIFY(control<QPushButton>(again, "PushButton7")->toolTip().contains(why));
        // A box would be shown from the event loop once the tips say why.
        QVERIFY(passPostedEvents());
        QCOMPARE(w->fx.boxes.notices(), QStringList());
    }
};

int main(int argc, char **argv)
{
    // A window system without X11, as a native Wayland window has it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestForm1Portal test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_form1_portal.moc"
