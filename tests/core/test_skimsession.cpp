/*
 * Checks the session core with no window at all: commands given through the command gate, the gate
 * refusing them while a box or dialog is open, options saved as they change and read at start-up,
 * the trash command, and shutdown. Most tests build a Core fixture, which puts three empty files
 * of 30 s each in the file list and rebuilds the play list, and then wait on ready() before giving
 * commands. Signal spies on the transport, gate and options count what was emitted. The rig's
 * recorded boxes show which messages and errors appeared.
 */
#include "support/CoreParts.h"
#include "VolumeScale.h"
#include "rebuild/PlayListRebuilder.h"
#include "ListStore.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "support/FakePlayer.h"
#include "support/FixedRandomSource.h"
#include "support/PostedEvents.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedChoosers.h"
#include "support/SessionRig.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Lets spied stateChanged arguments be read back as RunState through QVariant::value.
Q_DECLARE_METATYPE(RunState)

namespace {

// A separate base holding the TestHome, listed before SessionRig so the home is built before the
// rig and destroyed after it.
struct InTestHome
{
    TestHome home;
};

// The core alone, with three files in its file list and the play list built.
struct Core : InTestHome, SessionRig
{
    // The three touched paths in list order; with InOrder play, index 0 is the first one loaded.
    QStringList files;

    Core()
    {
        // The restored lists have to be in place before files are appended; if they never arrive,
        // the test is marked failed.
        if (!restored())
            QTest::qFail("the restored lists never came", __FILE__, __LINE__);
        const QString dir = home.makeDir(QStringLiteral("music"));
        for (const char *name : {"one.mp3", "two.mp3", "three.mp3"}) {
            files << touchFile(dir + QLatin1Char('/') + QLatin1String(name));
            // The fake player reports 30 s for each file it loads.
            player->durations.insert(files.last(), 30.0);
        }
        // InOrder keeps Next and Previous predictable, and "5" is a seconds text that reads as a
        // number, so no type-mismatch box appears.
        session->options().setPlayMode(PlayMode::InOrder);
        session->options().setSecondsText(QStringLiteral("5"));
        session->transport().holdCurrentItem();
        session->lists().fileList().appendMany(files);
        session->lists().rebuild();
    }

    // The rebuild may finish later, so this polls until the play list holds all three files;
    // qWaitFor gives false after its default 5 s.
    bool ready() { return QTest::qWaitFor([this] { return session->lists().playList().count() == 3; }); }
};

}

// The program's commands and state, with no window at all.
class TestSkimSession : public QObject
{
    Q_OBJECT

private slots:
    // Registered so QSignalSpy can record the RunState argument of stateChanged.
    void initTestCase() { qRegisterMetaType<RunState>(); }

    void commandsMoveTheStateAndSayItOnce()
    {
        Core c;
        QVERIFY(c.ready());
        QSignalSpy states(&c.session->transport(), &Transport::stateChanged);
        QSignalSpy finished(&c.session->gate(), &CommandGate::commandFinished);
        QCOMPARE(c.session->transport().state(), RunState::Stopped);

        c.session->gate().give(Command::StartStop);
        QCOMPARE(c.session->transport().state(), RunState::Playing);
        // Starting loads only the first file.
        QCOMPARE(c.player->loads, QStringList{c.files[0]});
        c.session->gate().give(Command::PauseResume);
        QCOMPARE(c.session->transport().state(), RunState::Paused);
        QCOMPARE(c.player->State(), int(Player::Paused));
        c.session->gate().give(Command::PauseResume);
        QCOMPARE(c.session->transport().state(), RunState::Playing);
        c.session->gate().give(Command::Next);
        QCOMPARE(c.player->loads.last(), c.files[1]);
        c.session->gate().give(Command::Previous);
        QCOMPARE(c.player->loads.last(), c.files[0]);
        c.session->gate().give(Command::StartStop);
        QCOMPARE(c.session->transport().state(), RunState::Stopped);
        QCOMPARE(c.player->State(), int(Player::Stopped));

        QList<RunState> seen;
        for (const QList<QVariant> &s : states)
            seen << s.at(0).value<RunState>();
        // Next and Previous each emit Playing again although the state does not change, so there
        // is one emission per command here: six, matching the six commandFinished signals.
        QCOMPARE(seen, (QList<RunState>{RunState::Playing, RunState::Paused, RunState::Playing, RunState::Playing,
                                        RunState::Playing, RunState::Stopped}));
        QCOMPARE(finished.size(), 6);
        QVERIFY(c.boxes.shown.isEmpty());
    }

    // One rule for every caller: nothing is taken while a box or a dialog
    // is open, and a command given from inside a box's wait is dropped.
    void noCommandWhileABoxOrADialogIsOpen()
    {
        Core c;
        QVERIFY(c.ready());
        QVERIFY(c.session->gate().accepts());
        bool acceptedDuringBox = true;
        // Runs while the box is open: it records whether the gate accepts, then tries a gate
        // command and a direct playEntry, neither of which may load anything.
        c.boxes.whileOpen = [&] {
            acceptedDuringBox = c.session->gate().accepts();
            c.session->gate().give(Command::Next);
            c.session->transport().playEntry(2);
        };
        c.session->gate().give(Command::PauseResume); // "Please start playing first."
        QCOMPARE(c.boxes.messages(), QStringList{QString::fromLatin1(Transport::StartFirst)});
        QVERIFY(!acceptedDuringBox);
        // Neither the dropped Next nor the direct playEntry(2) loaded a file.
        QVERIFY(c.player->loads.isEmpty());
        // Cleared so later boxes do not run the hook again.
        c.boxes.whileOpen = nullptr;

        // While the rig's dialog flag is set, the gate refuses; the StartStop below is dropped and
        // the state stays Stopped.
        c.dialogOpen = true;
        QVERIFY(!c.session->gate().accepts());
        c.session->gate().give(Command::StartStop);
        QCOMPARE(c.session->transport().state(), RunState::Stopped);
        c.dialogOpen = false;
        // Once the dialog closes, the same command is taken.
        c.session->gate().give(Command::StartStop);
        QCOMPARE(c.session->transport().state(), RunState::Playing);
    }

    void optionsAreSavedAsTheyChange()
    {
        Core c;
        QSignalSpy volume(&c.session->options(), &Options::volumeLevelChanged);
        c.session->options().setPlayMode(PlayMode::Random);
        c.session->options().setVolumeLevel(73);
        // Setting the same level again emits nothing, so the spy sees one change.
        c.session->options().setVolumeLevel(73);
        // Text that is not a number is still stored as given.
        c.session->options().setSecondsText(QStringLiteral("abc"));
        QCOMPARE(volume.size(), 1);
        QCOMPARE(c.player->Volume(), volumeOfLevel(73));
        // Saving happens later, so the sync is retried until it succeeds.
        QTRY_VERIFY(c.settings->sync());
        SettingsStore fresh;
        // Option1 holds Random's selection and Option2 holds InOrder's, so Random gives "1" and
        // "0".
        QCOMPARE(fresh.get(QStringLiteral("Option1")), QStringLiteral("1"));
        QCOMPARE(fresh.get(QStringLiteral("Option2")), QStringLiteral("0"));
        QCOMPARE(fresh.get(QStringLiteral("Volume Level")), QStringLiteral("73"));
        QCOMPARE(fresh.get(QStringLiteral("Text1")), QStringLiteral("abc"));
    }

    // Start-up reads the options; reading them writes nothing back, and a
    // value that is no number fails its own step only.
    void loadingTheOptionsSavesNothing()
    {
        // Built first so the stores below read and write inside the test home.
        InTestHome h;
        {
            SettingsStore s;
            s.save(QStringLiteral("Option1"), QStringLiteral("1"));
            s.save(QStringLiteral("Option2"), QStringLiteral("1"));
            // The 150 is refused: the level stays 0 and one Form_Load error box appears, while the
            // other options still load.
            s.save(QStringLiteral("Volume Level"), QStringLiteral("150"));
            s.save(QStringLiteral("Text1"), QStringLiteral("7"));
            QVERIFY(s.sync());
        }
        SessionRig r;
        QSignalSpy modes(&r.session->options(), &Options::playModeChanged);
        // The form and procedure names given here appear in the error text.
        ErrorTrap trap(r.boxes, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
        r.session->lifecycle().loadOptions(trap);
        // Both stored as selected: the second one read wins, as with the buttons.
        QCOMPARE(r.session->options().playMode(), PlayMode::InOrder);
        // Each stored option emits a change as it is read, two in all.
        QCOMPARE(modes.count(), 2);
        QCOMPARE(r.session->options().secondsText(), QStringLiteral("7"));
        QCOMPARE(r.session->options().volumeLevel(), 0);
        QCOMPARE(r.boxes.errors().size(), 1);
        QVERIFY(r.boxes.errors().first().contains(QStringLiteral("Form_Load at line 174")));
        // The event loop would have written anything saved by now.
        QVERIFY(passPostedEvents());
        QVERIFY(r.settings->sync());
        // Every stored value, the refused 150 included, is unchanged, so loading wrote nothing
        // back.
        QCOMPARE(SettingsStore().get(QStringLiteral("Option1")), QStringLiteral("1"));
        QCOMPARE(SettingsStore().get(QStringLiteral("Option2")), QStringLiteral("1"));
        QCOMPARE(SettingsStore().get(QStringLiteral("Volume Level")), QStringLiteral("150"));
    }

    // The trash command's own "Next" is part of it: one command, and the
    // file it moved away is never offered again.
    void trashingIsOneCommandAndTheFileLeavesThePlayList()
    {
        Core c;
        QVERIFY(c.ready());
        c.session->gate().give(Command::StartStop);
        QSignalSpy finished(&c.session->gate(), &CommandGate::commandFinished);
        // Another row is selected, yet the trashed file is files[0], the one playing, so the trash
        // takes the current item and not the selection.
        c.session->lists().fileList().select(1);
        c.session->culling().trashHeard();
        // The trash and its own Next finish as one command.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!QFile::exists(c.files[0]));
        QCOMPARE(c.session->lists().playList().items(), (QStringList{c.files[1], c.files[2]}));
        QCOMPARE(c.player->loads.last(), c.files[1]);
        // Four Nexts, more than the two-item list holds.
        for (int i = 0; i < 4; ++i)
            c.session->gate().give(Command::Next);
        // mid(1) skips the first load, which was files[0] itself.
        QVERIFY(!c.player->loads.mid(1).contains(c.files[0]));
        QVERIFY(c.boxes.shown.isEmpty());
    }

    void shutdownStopsSavesAndEnds()
    {
        Core c;
        QVERIFY(c.ready());
        c.session->lifecycle().finishStartUp();
        c.session->gate().give(Command::StartStop);
        bool windowStepRan = false;
        // The window step passed in runs during the shutdown.
        c.session->lifecycle().shutdown(Lifecycle::CloseCause::CloseBox, [&] { windowStepRan = true; });
        QVERIFY(windowStepRan);
        QCOMPARE(c.player->State(), int(Player::Stopped));
        // The rig counts requests to end the process; exactly one is made.
        QCOMPARE(c.processEnds, 1);
        // After shutdown the gate takes no more commands.
        QVERIFY(!c.session->gate().accepts());
        QVERIFY(c.boxes.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSkimSession)
#include "test_skimsession.moc"
