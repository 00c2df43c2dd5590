#include "SkimSession.h"
#include "TransportCommands.h"
#include "rebuild/PlayListRebuilder.h"
#include "ListStore.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "support/FakePlayer.h"
#include "support/FixedRandomSource.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedChoosers.h"
#include "support/SessionRig.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(RunState)

namespace {

struct InTestHome
{
    TestHome home;
};

// The core alone, with three files in its file list and the play list built.
struct Core : InTestHome, SessionRig
{
    QStringList files;

    Core()
    {
        if (!restored())
            QTest::qFail("the restored lists never came", __FILE__, __LINE__);
        const QString dir = home.makeDir(QStringLiteral("music"));
        for (const char *name : {"one.mp3", "two.mp3", "three.mp3"}) {
            files << touchFile(dir + QLatin1Char('/') + QLatin1String(name));
            player->durations.insert(files.last(), 30.0);
        }
        session->setPlayMode(SkimSession::PlayMode::InOrder);
        session->setSecondsText(QStringLiteral("5"));
        session->holdCurrentItem();
        session->fileList().appendMany(files);
        session->rebuildPlayList();
    }

    bool ready() { return QTest::qWaitFor([this] { return session->playList().count() == 3; }); }
};

}

// The program's commands and state, with no window at all.
class TestSkimSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<RunState>(); }

    void commandsMoveTheStateAndSayItOnce()
    {
        Core c;
        QVERIFY(c.ready());
        QSignalSpy states(c.session.get(), &SkimSession::stateChanged);
        QSignalSpy finished(c.session.get(), &SkimSession::commandFinished);
        QCOMPARE(c.session->state(), RunState::Stopped);

        c.session->startStop();
        QCOMPARE(c.session->state(), RunState::Playing);
        QCOMPARE(c.player->loads, QStringList{c.files[0]});
        c.session->pauseResume();
        QCOMPARE(c.session->state(), RunState::Paused);
        QCOMPARE(c.player->State(), int(Player::Paused));
        c.session->pauseResume();
        QCOMPARE(c.session->state(), RunState::Playing);
        c.session->next();
        QCOMPARE(c.player->loads.last(), c.files[1]);
        c.session->previous();
        QCOMPARE(c.player->loads.last(), c.files[0]);
        c.session->startStop();
        QCOMPARE(c.session->state(), RunState::Stopped);
        QCOMPARE(c.player->State(), int(Player::Stopped));

        QList<RunState> seen;
        for (const QList<QVariant> &s : states)
            seen << s.at(0).value<RunState>();
        QCOMPARE(seen, (QList<RunState>{RunState::Playing, RunState::Paused, RunState::Playing, RunState::Playing,
                                        RunState::Playing, RunState::Stopped}));
        QCOMPARE(finished.size(), 6);
        QVERIFY(c.boxes.shown.isEmpty());
    }

    // The captions are drawn from the state, so "Stop Playing" shows exactly
    // while a run goes on, "Resume" exactly while it is paused.
    void captionsFollowTheState_data()
    {
        QTest::addColumn<RunState>("state");
        QTest::addColumn<QString>("button1");
        QTest::addColumn<QString>("button4");
        QTest::newRow("stopped") << RunState::Stopped << QString::fromLatin1(TransportCommands::StartCaption)
                                 << QString::fromLatin1(TransportCommands::PauseCaption);
        QTest::newRow("playing") << RunState::Playing << QString::fromLatin1(TransportCommands::StopCaption)
                                 << QString::fromLatin1(TransportCommands::PauseCaption);
        QTest::newRow("paused") << RunState::Paused << QString::fromLatin1(TransportCommands::StopCaption)
                                << QString::fromLatin1(TransportCommands::ResumeCaption);
    }
    void captionsFollowTheState()
    {
        QFETCH(RunState, state);
        QFETCH(QString, button1);
        QFETCH(QString, button4);
        QCOMPARE(TransportCommands::PushButton1Caption(state), button1);
        QCOMPARE(TransportCommands::PushButton4Caption(state), button4);
    }

    // One rule for every caller: nothing is taken while a box or a dialog
    // is open, and a command given from inside a box's wait is dropped.
    void noCommandWhileABoxOrADialogIsOpen()
    {
        Core c;
        QVERIFY(c.ready());
        QVERIFY(c.session->acceptsCommands());
        bool acceptedDuringBox = true;
        c.boxes.whileOpen = [&] {
            acceptedDuringBox = c.session->acceptsCommands();
            c.session->next();
            c.session->playEntry(2);
        };
        c.session->pauseResume(); // "Please start playing first."
        QCOMPARE(c.boxes.messages(), QStringList{QString::fromLatin1(TransportCommands::StartFirst)});
        QVERIFY(!acceptedDuringBox);
        QVERIFY(c.player->loads.isEmpty());
        c.boxes.whileOpen = nullptr;

        c.dialogOpen = true;
        QVERIFY(!c.session->acceptsCommands());
        c.session->startStop();
        QCOMPARE(c.session->state(), RunState::Stopped);
        c.dialogOpen = false;
        c.session->startStop();
        QCOMPARE(c.session->state(), RunState::Playing);
    }

    void optionsAreSavedAsTheyChange()
    {
        Core c;
        QSignalSpy volume(c.session.get(), &SkimSession::volumeLevelChanged);
        c.session->setPlayMode(SkimSession::PlayMode::Random);
        c.session->setVolumeLevel(73);
        c.session->setVolumeLevel(73);
        c.session->setSecondsText(QStringLiteral("abc"));
        QCOMPARE(volume.size(), 1);
        QCOMPARE(c.player->Volume(), TransportCommands::SliderToVolume(73));
        QTRY_VERIFY(c.settings->sync());
        SettingsStore fresh;
        QCOMPARE(fresh.get(QStringLiteral("Option1")), QStringLiteral("1"));
        QCOMPARE(fresh.get(QStringLiteral("Option2")), QStringLiteral("0"));
        QCOMPARE(fresh.get(QStringLiteral("Volume Level")), QStringLiteral("73"));
        QCOMPARE(fresh.get(QStringLiteral("Text1")), QStringLiteral("abc"));
    }

    // The trash command's own "Next" is part of it: one command, and the
    // file it moved away is never offered again.
    void trashingIsOneCommandAndTheFileLeavesThePlayList()
    {
        Core c;
        QVERIFY(c.ready());
        c.session->startStop();
        QSignalSpy finished(c.session.get(), &SkimSession::commandFinished);
        c.session->fileList().select(1);
        c.session->trashCurrentFile();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!QFile::exists(c.files[0]));
        QCOMPARE(c.session->playList().items(), (QStringList{c.files[1], c.files[2]}));
        QCOMPARE(c.player->loads.last(), c.files[1]);
        for (int i = 0; i < 4; ++i)
            c.session->next();
        QVERIFY(!c.player->loads.mid(1).contains(c.files[0]));
        QVERIFY(c.boxes.shown.isEmpty());
    }

    void shutdownStopsSavesAndEnds()
    {
        Core c;
        QVERIFY(c.ready());
        c.session->finishStartUp();
        c.session->startStop();
        bool windowStepRan = false;
        c.session->shutdown(SkimSession::CloseCause::CloseBox, [&] { windowStepRan = true; });
        QVERIFY(windowStepRan);
        QCOMPARE(c.player->State(), int(Player::Stopped));
        QCOMPARE(c.processEnds, 1);
        QVERIFY(!c.session->acceptsCommands());
        QVERIFY(c.boxes.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSkimSession)
#include "test_skimsession.moc"
