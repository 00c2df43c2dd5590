/*
 * Drives the transport buttons and the section timer through short command scripts, then checks
 * both button captions, the playing flag, the player's state, how many files were loaded and which
 * message boxes appeared. A button's effect depends on the state earlier commands left, since
 * "start" and "stop" press one button and "pause" and "resume" another. Other cases replace the
 * PlayTheFile and state-changed hooks to record the arguments each command passes and what the
 * caption shows while a box is open. The remaining cases check that a thrown TrapError becomes an
 * error box without ending the command, and that the volume slider maps to volume values.
 */
#include "SequencerRig.h"

#include "TransportCommands.h"
#include "trap/ErrorTrap.h"

#include <QtTest>

using PlayTheFileCalls = QList<QPair<bool, bool>>;

namespace {

// The captions are held as QString so each QCOMPARE against the button captions compares text, not
// character pointers.
const QString Start = QLatin1String(TransportCommands::StartCaption);
const QString Stop = QLatin1String(TransportCommands::StopCaption);
const QString Pause = QLatin1String(TransportCommands::PauseCaption);
const QString Resume = QLatin1String(TransportCommands::ResumeCaption);

// The SequencerRig base is built before the transport member, so the player, sequencer and boxes
// already exist when their references are handed to TransportCommands.
struct TransportRig : SequencerRig
{
    explicit TransportRig(int files)
        : SequencerRig(files)
        , transport(player, sequencer, boxes)
    {
    }

    void run(const QStringList &commands)
    {
        // An unknown word fails the test, and QFAIL returns from run at once, so no later command
        // runs.
        for (const QString &c : commands) {
            // The words only document intent: which of the two the click does is decided by the
            // caption it finds. The "stale stop caption" row depends on this.
            if (c == QLatin1String("start") || c == QLatin1String("stop"))
                transport.PushButton1_Click();
            else if (c == QLatin1String("pause") || c == QLatin1String("resume"))
                transport.PushButton4_Click();
            else if (c == QLatin1String("previous"))
                transport.PushButton6_Click();
            else if (c == QLatin1String("next"))
                transport.PushButton7_Click();
            else if (c == QLatin1String("tick"))
                sequencer.tmrTimer_Timer();
            else
                QFAIL(qPrintable(c));
        }
    }

    // Declared after the base, so it is constructed last and can take the base's members by
    // reference.
    TransportCommands transport;
};

}

class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the file count, the seconds text, a command script and the state expected
    // afterwards. Error boxes are not a column, because every row expects none.
    void stateTable_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("button1");
        QTest::addColumn<QString>("button4");
        QTest::addColumn<bool>("isPlaying");
        QTest::addColumn<int>("playerState");
        QTest::addColumn<int>("loads");
        QTest::addColumn<QStringList>("messages");

        const QStringList none;
        // Stored as int because the playerState column is int and is compared against
        // player.State().
        const int stopped = Player::Stopped, playing = Player::Playing, paused = Player::Paused;
        QTest::newRow("fresh start") << 3 << "10" << QStringList{} << Start << Pause << false << stopped << 0 << none;
        QTest::newRow("pause before start") << 3 << "10" << QStringList{"pause"} << Start << Pause << false << stopped
                                            << 0 << QStringList{"Please start playing first."};
        QTest::newRow("start") << 3 << "10" << QStringList{"start"} << Stop << Pause << true << playing << 1 << none;
        QTest::newRow("start, pause") << 3 << "10" << QStringList{"start", "pause"} << Stop << Resume << true << paused
                                      << 1 << none;
        QTest::newRow("start, pause, resume")
            << 3 << "10" << QStringList{"start", "pause", "resume"} << Stop << Pause << true << playing << 1 << none;
        QTest::newRow("start, stop") << 3 << "10" << QStringList{"start", "stop"} << Start << Pause << false << stopped
                                     << 1 << none;
        QTest::newRow("paused, stop") << 3 << "10" << QStringList{"start", "pause", "stop"} << Start << Pause << false
                                      << stopped << 1 << none;
        QTest::newRow("stopped, next") << 3 << "10" << QStringList{"next"} << Stop << Pause << true << playing << 1
                                       << none;
        QTest::newRow("stopped, previous")
            << 3 << "10" << QStringList{"previous"} << Stop << Pause << true << playing << 1 << none;
        QTest::newRow("playing, next") << 3 << "10" << QStringList{"start", "next"} << Stop << Pause << true << playing
                                       << 2 << none;
        QTest::newRow("paused, previous")
            << 3 << "10" << QStringList{"start", "pause", "previous"} << Stop << Pause << true << playing << 2 << none;
        // The refused pause leaves the player stopped, so the final start loads a second file,
        // making two loads.
        QTest::newRow("pause after a stop is refused, start plays again")
            << 3 << "10" << QStringList{"start", "pause", "stop", "pause", "start"} << Stop << Pause << true << playing
            << 2 << QStringList{"Please start playing first."};
        // With no files, start shows "No files added." but the caption still turns to Stop even
        // though nothing plays.
        QTest::newRow("start on an empty list") << 0 << "10" << QStringList{"start"} << Stop << Pause << false
                                                << stopped << 0 << QStringList{"No files added."};
        // The second click finds the caption Stop and acts as stop, so no second "No files added."
        // box appears.
        QTest::newRow("stale stop caption stops nothing") << 0 << "10" << QStringList{"start", "stop"} << Start << Pause
                                                          << false << stopped << 0 << QStringList{"No files added."};
        // With 0 seconds the section timer keeps starting sections after a
        // stop, while the caption offers a start.
        QTest::newRow("timer plays on after a stop")
            << 3 << "0" << QStringList{"start", "stop", "tick"} << Start << Pause << true << playing << 2 << none;
        // The sequencer still plays while the caption offers a start, so the click is refused with
        // a message instead of starting a second run.
        QTest::newRow("start refused while playing on")
            << 3 << "0" << QStringList{"start", "stop", "tick", "start"} << Start << Pause << true << playing << 2
            << QStringList{"Please stop playing first."};
        // Next loads a third file and brings the captions back to Stop and Pause.
        QTest::newRow("next brings the captions back") << 3 << "0" << QStringList{"start", "stop", "tick", "next"}
                                                       << Stop << Pause << true << playing << 3 << none;
    }

    void stateTable()
    {
        QFETCH(int, files);
        QFETCH(QString, seconds);
        QFETCH(QStringList, commands);
        QFETCH(QString, button1);
        QFETCH(QString, button4);
        QFETCH(bool, isPlaying);
        QFETCH(int, playerState);
        QFETCH(int, loads);
        QFETCH(QStringList, messages);

        TransportRig rig(files);
        rig.host.seconds = seconds;
        rig.run(commands);

        QCOMPARE(rig.transport.PushButton1Caption(), button1);
        QCOMPARE(rig.transport.PushButton4Caption(), button4);
        QCOMPARE(rig.state().IsPlaying, isPlaying);
        QCOMPARE(rig.player.State(), playerState);
        QCOMPARE(rig.player.loads.size(), loads);
        QCOMPARE(rig.boxes.messages(), messages);
        QVERIFY(rig.boxes.errors().isEmpty());
    }

    // Each expected call is (backward, navigate). Start, previous and next pass (false, false),
    // (true, true) and (false, true); pause, resume and stop pass nothing.
    void commandsCallPlayTheFile_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<PlayTheFileCalls>("calls");
        using Calls = PlayTheFileCalls;
        QTest::newRow("start") << QStringList{"start"} << Calls{{false, false}};
        QTest::newRow("previous") << QStringList{"previous"} << Calls{{true, true}};
        QTest::newRow("next") << QStringList{"next"} << Calls{{false, true}};
        QTest::newRow("stop, pause and resume do not")
            << QStringList{"start", "pause", "resume", "stop"} << Calls{{false, false}};
    }

    void commandsCallPlayTheFile()
    {
        QFETCH(QStringList, commands);
        QFETCH(PlayTheFileCalls, calls);
        TransportRig rig(3);
        PlayTheFileCalls seen;
        // The hook records each call and then forwards it, so the sequencer's state moves on as it
        // would without the hook.
        rig.transport.setPlayTheFile([&](bool backward, bool navigate) {
            seen.append({backward, navigate});
            rig.sequencer.PlayTheFile(backward, navigate);
        });
        rig.run(commands);
        QCOMPARE(seen, calls);
    }

    // With no files, start opens the sequencer's "No files added." box. The state-changed hook
    // sets a marker, and the box reads the caption only once that marker is set. Seeing Stop there
    // means the state change was announced before the box opened.
    void captionsShowBeforeTheSequencerBox()
    {
        TransportRig rig(0);
        QString captionDuringBox;
        rig.transport.setStateChanged([&] { captionDuringBox = QStringLiteral("?"); });
        rig.boxes.whileOpen = [&] {
            if (captionDuringBox == QLatin1String("?"))
                captionDuringBox = rig.transport.PushButton1Caption();
        };
        rig.transport.PushButton1_Click();
        QCOMPARE(captionDuringBox, Stop);
    }

    // The thrown error is turned into one error box naming the handler, yet the caption still
    // reads Stop, so the command finished its other steps.
    void failingStepIsTrappedAndTheCommandGoesOn()
    {
        TransportRig rig(3);
        rig.transport.setPlayTheFile([](bool, bool) { throw TrapError("Out of memory"); });
        rig.transport.PushButton7_Click();
        QCOMPARE(rig.boxes.errors(),
                 QStringList{ErrorTrap::boxText("Out of memory", "Quenbrook", "Form1", "PushButton7_Click", 100)});
        QCOMPARE(rig.transport.PushButton1Caption(), Stop);
    }

    // The five steps include two next commands and are expected to give two error boxes in all. No
    // file is loaded, because the seconds text never parses.
    void commandReportsABadSecondsTextAgain()
    {
        TransportRig rig(3);
        rig.host.seconds = QStringLiteral("abc");
        rig.run({"next", "tick", "next", "tick", "tick"});
        QCOMPARE(rig.boxes.errors().size(), 2);
        QVERIFY(rig.boxes.errors().first().startsWith(
            "Type mismatch\r\nin Quenbrook2021/08/31.Form1.PlayTheFile at line 150"));
        QVERIFY(rig.player.loads.isEmpty());
    }

    // From 1 to 100 the volume rises ten units per step toward 0: 1 gives -990, 50 gives -500, 99
    // gives -10. Slider 0 does not follow that step, which would give -1000; it gives -10000
    // instead.
    void sliderToVolume_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("volume");
        QTest::newRow("0 is silence") << 0 << -10000;
        QTest::newRow("1") << 1 << -990;
        QTest::newRow("50") << 50 << -500;
        QTest::newRow("99") << 99 << -10;
        QTest::newRow("100 is full") << 100 << 0;
    }

    void sliderToVolume()
    {
        QFETCH(int, slider);
        QFETCH(int, volume);
        QCOMPARE(TransportCommands::SliderToVolume(slider), volume);
    }
};

QTEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
