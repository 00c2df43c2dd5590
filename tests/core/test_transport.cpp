// The transport commands as a button, a key or the bus gives them: what each
// does in each run state, what the toggles show, and the boxes they show.

#include "support/CoreParts.h"
#include "support/SessionRig.h"
#include "support/TestHome.h"

#include "NowPlaying.h"
#include "Player.h"
#include "SectionSequencer.h"
#include "VolumeScale.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Lets these enums serve as data columns read by QFETCH and be recorded in signal spies.
Q_DECLARE_METATYPE(PlayMode)
Q_DECLARE_METATYPE(RunState)
Q_DECLARE_METATYPE(Command)

namespace {

// A separate base listed before SessionRig, so the test home exists before the rig is built.
struct InTestHome
{
    TestHome home;
};

// The core on a play list of real (empty) files in list order, each of which
// the fake player loads with the given duration.
struct TransportRig : InTestHome, SessionRig
{
    // Holds the song files and removes them when the rig is destroyed.
    QTemporaryDir dir;
    // The song paths in play order, song1 first.
    QStringList paths;

    // files may be 0, which gives an empty play list; each file's duration defaults to 100 s.
    explicit TransportRig(int files, double duration = 100.0)
    {
        if (!restored())
            QTest::qFail("the restored lists never came", __FILE__, __LINE__);
        session->options().setPlayMode(PlayMode::InOrder);
        // A valid ten-second section length, which stateTable may override per row.
        session->options().setSecondsText(QStringLiteral("10"));
        for (int i = 1; i <= files; ++i) {
            const QString p = dir.filePath(QStringLiteral("song%1.mp3").arg(i));
            // Opening for writing creates an empty file; the temporary QFile closes it at the end
            // of the statement.
            QFile(p).open(QIODevice::WriteOnly);
            paths.append(p);
            // The fake player reports this duration for the path when it loads it.
            player->durations.insert(p, duration);
        }
        // Sets the play list directly, without a rebuild.
        session->lists().playList().replace(paths);
        session->transport().holdCurrentItem();
    }

    Transport &transport() { return session->transport(); }

    // The section timer's tick, as the timer gives it.
    void tick()
    {
        // The timer is found by its object name as a child of the transport; if it is absent, the
        // QVERIFY fails the test and returns from tick only.
        auto *timer = transport().findChild<QTimer *>(QStringLiteral("tmrTimer"));
        QVERIFY(timer);
        // Invoking the timeout signal on the same thread runs its connected slots at once, as if
        // the timer had fired.
        QMetaObject::invokeMethod(timer, "timeout");
    }

    // Maps each word to a gate command. start and stop both give the StartStop toggle, and pause
    // and resume both give PauseResume, so the word names only the expected effect. Any other word
    // fails the test.
    void run(const QStringList &commands)
    {
        for (const QString &c : commands) {
            if (c == QLatin1String("start") || c == QLatin1String("stop"))
                session->gate().give(Command::StartStop);
            else if (c == QLatin1String("pause") || c == QLatin1String("resume"))
                session->gate().give(Command::PauseResume);
            else if (c == QLatin1String("previous"))
                session->gate().give(Command::Previous);
            else if (c == QLatin1String("next"))
                session->gate().give(Command::Next);
            else if (c == QLatin1String("tick"))
                tick();
            else
                QFAIL(qPrintable(c));
        }
    }
};

}

class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<RunState>(); }

    // Each row gives the number of files, the seconds text and the commands to run, then the
    // expected run state, the player's own state, how many loads happened and which boxes showed.
    void stateTable_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<RunState>("state");
        QTest::addColumn<int>("playerState");
        QTest::addColumn<int>("loads");
        QTest::addColumn<QStringList>("messages");

        const QStringList none;
        const RunState Stopped = RunState::Stopped, Playing = RunState::Playing, Paused = RunState::Paused;
        const int stopped = Player::Stopped, playing = Player::Playing, paused = Player::Paused;
        QTest::newRow("fresh start") << 3 << "10" << QStringList{} << Stopped << stopped << 0 << none;
        QTest::newRow("pause before start") << 3 << "10" << QStringList{"pause"} << Stopped << stopped << 0
                                            << QStringList{"Please start playing first."};
        QTest::newRow("start") << 3 << "10" << QStringList{"start"} << Playing << playing << 1 << none;
        QTest::newRow("start, pause") << 3 << "10" << QStringList{"start", "pause"} << Paused << paused << 1 << none;
        QTest::newRow("start, pause, resume")
            << 3 << "10" << QStringList{"start", "pause", "resume"} << Playing << playing << 1 << none;
        QTest::newRow("start, stop") << 3 << "10" << QStringList{"start", "stop"} << Stopped << stopped << 1 << none;
        QTest::newRow("paused, stop") << 3 << "10" << QStringList{"start", "pause", "stop"} << Stopped << stopped << 1
                                      << none;
        QTest::newRow("stopped, next") << 3 << "10" << QStringList{"next"} << Playing << playing << 1 << none;
        // Previous from stopped also starts the run, with one load.
        QTest::newRow("stopped, previous") << 3 << "10" << QStringList{"previous"} << Playing << playing << 1 << none;
        QTest::newRow("playing, next") << 3 << "10" << QStringList{"start", "next"} << Playing << playing << 2 << none;
        // Previous while paused plays again and loads a second file.
        QTest::newRow("paused, previous")
            << 3 << "10" << QStringList{"start", "pause", "previous"} << Playing << playing << 2 << none;
        // The refused pause changes nothing, and the second start loads again, which makes two
        // loads.
        QTest::newRow("pause after a stop is refused, start plays again")
            << 3 << "10" << QStringList{"start", "pause", "stop", "pause", "start"} << Playing << playing << 2
            << QStringList{"Please start playing first."};
        // The toggle shows "Stop Playing" whatever the sequencer made of the start.
        QTest::newRow("start on an empty list")
            << 0 << "10" << QStringList{"start"} << Playing << stopped << 0 << QStringList{"No files added."};
        // With no files, the first start leaves the run marked Playing while the player stays
        // stopped; the stop then only moves the run state back.
        QTest::newRow("stale stop caption stops nothing")
            << 0 << "10" << QStringList{"start", "stop"} << Stopped << stopped << 0 << QStringList{"No files added."};
        // With 0 seconds the section timer keeps starting sections after a
        // stop, while the caption offers a start.
        QTest::newRow("timer plays on after a stop")
            << 3 << "0" << QStringList{"start", "stop", "tick"} << Stopped << playing << 2 << none;
        // The start is refused with "Please stop playing first." even though the run state reads
        // Stopped, because the player is still playing.
        QTest::newRow("start refused while playing on") << 3 << "0" << QStringList{"start", "stop", "tick", "start"}
                                                        << Stopped << playing << 2
                                                        << QStringList{"Please stop playing first."};
    }

    // Each row gets a fresh rig; the row's seconds text replaces the rig's "10" before any command
    // runs.
    void stateTable()
    {
        QFETCH(int, files);
        QFETCH(QString, seconds);
        QFETCH(QStringList, commands);
        QFETCH(RunState, state);
        QFETCH(int, playerState);
        QFETCH(int, loads);
        QFETCH(QStringList, messages);

        TransportRig rig(files);
        rig.session->options().setSecondsText(seconds);
        rig.run(commands);

        QCOMPARE(rig.transport().state(), state);
        QCOMPARE(rig.player->State(), playerState);
        QCOMPARE(rig.player->loads.size(), loads);
        QCOMPARE(rig.boxes.messages(), messages);
        // No row may raise an error box, whatever messages it shows.
        QVERIFY(rig.boxes.errors().isEmpty());
    }

    // What the media-player interface asks for by name never toggles the
    // other way, and never shows a box.
    void namedCommands_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<Command>("command");
        QTest::addColumn<RunState>("state");
        QTest::addColumn<int>("loads");
        QTest::newRow("play from stopped starts") << QStringList{} << Command::Play << RunState::Playing << 1;
        QTest::newRow("play while playing does nothing")
            << QStringList{"start"} << Command::Play << RunState::Playing << 1;
        QTest::newRow("play while paused resumes")
            << QStringList{"start", "pause"} << Command::Play << RunState::Playing << 1;
        QTest::newRow("pause while stopped does nothing") << QStringList{} << Command::Pause << RunState::Stopped << 0;
        QTest::newRow("pause while paused stays paused")
            << QStringList{"start", "pause"} << Command::Pause << RunState::Paused << 1;
        QTest::newRow("play-pause from stopped starts")
            << QStringList{} << Command::PlayPause << RunState::Playing << 1;
        QTest::newRow("play-pause while playing pauses")
            << QStringList{"start"} << Command::PlayPause << RunState::Paused << 1;
        QTest::newRow("stop while stopped does nothing") << QStringList{} << Command::Stop << RunState::Stopped << 0;
        QTest::newRow("stop while paused stops")
            << QStringList{"start", "pause"} << Command::Stop << RunState::Stopped << 1;
    }

    void namedCommands()
    {
        QFETCH(QStringList, before);
        QFETCH(Command, command);
        QFETCH(RunState, state);
        QFETCH(int, loads);
        TransportRig rig(3);
        rig.run(before);
        // give returns true when the gate takes the command.
        QVERIFY(rig.session->gate().give(command));
        QCOMPARE(rig.transport().state(), state);
        QCOMPARE(rig.player->loads.size(), loads);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void stateShowsBeforeTheSequencerBox()
    {
        TransportRig rig(0);
        RunState duringBox = RunState::Stopped;
        // Reads the run state while the "No files added." box is open; it is already Playing, so
        // the state changes before the box shows.
        rig.boxes.whileOpen = [&] { duringBox = rig.transport().state(); };
        rig.run({"start"});
        QCOMPARE(rig.boxes.messages(), QStringList{"No files added."});
        QCOMPARE(duringBox, RunState::Playing);
    }

    void commandReportsABadSecondsTextAgain()
    {
        TransportRig rig(3);
        rig.session->options().setSecondsText(QStringLiteral("abc"));
        // The two Next commands each report the error once; the three ticks add no box, and no
        // file is loaded.
        rig.run({"next", "tick", "next", "tick", "tick"});
        QCOMPARE(rig.boxes.errors().size(), 2);
        QVERIFY(rig.boxes.errors().first().startsWith(
            "Type mismatch\r\nin Quenbrook2021/08/31.Form1.PlayTheFile at line 150"));
        QVERIFY(rig.player->loads.isEmpty());
    }

    void aStopWhileTheFileLoadsStartsNothing()
    {
        TransportRig rig(2);
        // Loads then stay pending until finishLoad is called.
        rig.player->loadsInBackground = true;
        QSignalSpy started(&rig.transport(), &Transport::sectionStarted);
        rig.run({"start"});
        QVERIFY(rig.player->isLoading());
        rig.run({"stop"});
        rig.player->finishLoad();
        // The stop given during the load means that, once the load completes, nothing plays and no
        // section is announced.
        QCOMPARE(rig.player->plays, 0);
        QCOMPARE(started.count(), 0);
        QCOMPARE(rig.player->State(), int(Player::Stopped));
    }

    void aPauseWhileTheFileLoadsHolds()
    {
        TransportRig rig(2);
        rig.player->loadsInBackground = true;
        QSignalSpy started(&rig.transport(), &Transport::sectionStarted);
        rig.run({"start", "pause"});
        rig.player->finishLoad();
        QCOMPARE(rig.player->State(), int(Player::Paused));
        QCOMPARE(rig.player->plays, 0);
        // The section counts as started, but it is held paused and the player has not played.
        QCOMPARE(started.count(), 1);
        rig.run({"resume"});
        QCOMPARE(rig.player->State(), int(Player::Playing));
    }

    void aRunOfFilesThatCannotPlayStopsAndSaysSo()
    {
        TransportRig rig(3);
        for (const QString &p : std::as_const(rig.paths))
            rig.player->unplayable.insert(p);
        rig.run({"start"});
        // A run where every file fails gives one message and stops.
        QCOMPARE(rig.boxes.messages(), QStringList{QLatin1String(SectionSequencer::NothingPlayable)});
        QCOMPARE(rig.transport().state(), RunState::Stopped);
        // The run stands still until a new start, which tries again.
        rig.run({"tick", "tick", "start"});
        QCOMPARE(rig.boxes.messages().size(), 2);
    }

    // The watchdog ends a section whose position stands still for 5 s while
    // the run plays, and only then: the position moving, a pause, a sound
    // server being waited for and a box open all keep it waiting.
    void watchdogEndsAStillSection_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("ends");
        QTest::newRow("still") << QString() << true;
        QTest::newRow("moving") << QStringLiteral("advance") << false;
        QTest::newRow("paused") << QStringLiteral("pause") << false;
        QTest::newRow("waiting for the server") << QStringLiteral("waiting") << false;
        QTest::newRow("a box open") << QStringLiteral("box") << false;
        // The section ran out and the next cannot start: silent by design
        // until the text is mended.
        QTest::newRow("a seconds text that is no number") << QStringLiteral("seconds") << false;
    }

    void watchdogEndsAStillSection()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, ends);
        TransportRig rig(3);
        QSignalSpy notices(&rig.transport(), &Transport::soundNotice);
        rig.run({"start"});
        QCOMPARE(rig.player->loads.size(), 1);
        bool boxOpen = false;
        // Runs while a box is open: it moves the clock on by the full still time and ticks, as the
        // timer would during the box.
        rig.boxes.whileOpen = [&] {
            // A tick while a box is open, after the still time.
            rig.now += Transport::StillForMs;
            rig.tick();
            boxOpen = true;
        };
        // The first tick sees the position before any time passes.
        rig.tick();
        // Three half-steps carry the clock 1.5 times StillForMs past the first tick, so a section
        // that stays still is overdue by the last tick.
        for (int step = 0; step < 3; ++step) {
            if (meanwhile == QLatin1String("advance"))
                rig.player->advance(0.1);
            else if (meanwhile == QLatin1String("pause") && step == 0)
                rig.run({"pause"});
            else if (meanwhile == QLatin1String("waiting"))
                rig.player->waitingForOutput = true;
            // At the first step the section's stream ends while the seconds text cannot be read,
            // so the next section cannot start.
            if (meanwhile == QLatin1String("seconds") && step == 0) {
                rig.session->options().setSecondsText(QStringLiteral("abc"));
                rig.player->endStream();
            }
            if (meanwhile == QLatin1String("box") && step == 0) {
                // Open for the still time and more; the count starts again after it.
                rig.boxes.message(QStringLiteral("a box"));
                // The box row skips this step's own clock advance; the hook has already moved the
                // clock.
                continue;
            }
            rig.now += Transport::StillForMs / 2;
            rig.tick();
        }
        // The fake player counts the sections it dropped.
        QCOMPARE(rig.player->abandoned, ends ? 1 : 0);
        // Ended as after the section's end: the next file plays.
        QCOMPARE(rig.player->loads.size(), ends ? 2 : 1);
        if (ends) {
            QCOMPARE(rig.transport().state(), RunState::Playing);
            QCOMPARE(notices.count(), 1);
            // The notice names the dropped file by its file name.
            QVERIFY(notices[0][0].toString().contains(QFileInfo(rig.paths[0]).fileName()));
            QVERIFY(rig.session->nowPlaying().soundNotice().contains(QFileInfo(rig.paths[0]).fileName()));
        }
        if (meanwhile == QLatin1String("waiting")) {
            // Said once, and held while the wait lasts.
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices[0][0].toString(), QString::fromUtf8(Transport::WaitingForOutput));
            QCOMPARE(rig.session->nowPlaying().soundNotice(), QString::fromUtf8(Transport::WaitingForOutput));
            // Once the wait ends, one more tick clears the notice.
            rig.player->waitingForOutput = false;
            rig.tick();
            QCOMPARE(rig.session->nowPlaying().soundNotice(), QString());
        }
        // In the box row, the box really opened and its hook ran.
        QVERIFY(meanwhile != QLatin1String("box") || boxOpen);
        // The box, or the seconds text's one box.
        QVERIFY(rig.boxes.messages().size()
                <= (meanwhile == QLatin1String("box") || meanwhile == QLatin1String("seconds") ? 1 : 0));
    }

    // Three watchdog ends in a row stop the run with one message; a section
    // that moved between them starts the count again.
    void threeStillSectionsStopTheRun()
    {
        TransportRig rig(4);
        rig.run({"start"});
        // One tick, the full still time, then another tick: this drops exactly one section.
        const auto stillSection = [&] {
            rig.tick();
            rig.now += Transport::StillForMs;
            rig.tick();
        };
        stillSection();
        stillSection();
        // The third section moves a little, then stands still.
        rig.tick();
        rig.player->advance(0.5);
        rig.tick();
        rig.now += Transport::StillForMs;
        rig.tick();
        // The moving third section reset the count, and its own drop starts a new one: the first
        // two drops made 2, and the reset leaves the count at 1 instead of 3, so the run plays on
        // with no message.
        QCOMPARE(rig.player->abandoned, 3);
        QCOMPARE(rig.transport().state(), RunState::Playing);
        QVERIFY(rig.boxes.messages().isEmpty());
        stillSection();
        QCOMPARE(rig.transport().state(), RunState::Playing);
        stillSection();
        // The fourth drop makes 2 and the fifth makes 3, which stops the run with the single
        // SoundStopped message.
        QCOMPARE(rig.player->abandoned, 5);
        QCOMPARE(rig.transport().state(), RunState::Stopped);
        QCOMPARE(rig.boxes.messages(), QStringList{QLatin1String(Transport::SoundStopped)});
        QCOMPARE(rig.player->State(), int(Player::Stopped));
        // Stopped, the section timer rests.
        auto *timer = rig.transport().findChild<QTimer *>(QStringLiteral("tmrTimer"));
        QVERIFY(!timer->isActive());
    }

    void volumeOfLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("volume");
        // The rows fit 10 × (level − 100) for levels 1 to 100; for example, 50 gives −500. Level 0
        // gives −10000 instead of −1000.
        QTest::newRow("0 is silence") << 0 << -10000;
        QTest::newRow("1") << 1 << -990;
        QTest::newRow("50") << 50 << -500;
        QTest::newRow("99") << 99 << -10;
        QTest::newRow("100 is full") << 100 << 0;
    }

    void volumeOfLevel()
    {
        QFETCH(int, level);
        QFETCH(int, volume);
        TransportRig rig(1);
        // The level is set through the options and read back from the player.
        rig.session->options().setVolumeLevel(level);
        QCOMPARE(rig.player->Volume(), volume);
    }
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
