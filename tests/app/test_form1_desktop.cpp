/*
 * Tests the main window through a private D-Bus, where the media-key methods and properties must
 * behave like the window's own buttons. Each case calls serve(), which builds the window from a
 * Form1Fixture, starts the program's bus services on a fresh connection and hands back a BusClient
 * for that copy. The case then calls methods or sets properties and checks the button captions,
 * the fake player's loads and state, the boxes shown and the stored settings. Several cases use
 * the boxes' whileOpen hook to make bus calls while a box is open, to show what runs at once and
 * what waits. The last two cases add command-line paths without going through the bus.
 */
#include "MprisService.h"
#include "Player.h"
#include "ButtonCaptions.h"
#include "VolumeScale.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "support/BusTestCase.h"
#include "support/Form1Fixture.h"
#include "support/PostedEvents.h"
#include "support/TouchFile.h"

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

// The bus name and the four captions as QStrings, compared with the PlaybackStatus property and
// with the button texts.
const QString Name = QLatin1String(MprisService::BusName);
const QString Start = QLatin1String(ButtonCaptions::Start);
const QString Stop = QLatin1String(ButtonCaptions::Stop);
const QString Pause = QLatin1String(ButtonCaptions::Pause);
const QString Resume = QLatin1String(ButtonCaptions::Resume);

}

// The window on a private bus: what the desktop's media keys and sound menu
// do goes through the buttons, and what the window does is told to them.
class TestForm1Desktop : public BusTestCase
{
    Q_OBJECT

    struct Served
    {
        // Owns the program, the fake player, the boxes and the stored settings for this copy.
        Form1Fixture fx;
        // Stays empty when serve() is called without files.
        QStringList files;
        Form1 *form = nullptr;
        std::unique_ptr<BusClient> client;
        // The name passed to connectAs, kept so the destructor can close the same connection.
        QString connection;

        // The order reverses serve(): the client goes first, then the program with its bus
        // services, and only then the connection those services were started on.
        ~Served()
        {
            client.reset();
            fx.program.reset();
            QDBusConnection::disconnectFromBus(connection);
        }

        // In these tests the answer is "Stopped", "Playing" or "Paused", read from the Player
        // interface.
        QString status()
        {
            return client->property(Name, BusClient::Player, QStringLiteral("PlaybackStatus")).toString();
        }
        void call(const char *method) { client->call(Name, BusClient::Player, QLatin1String(method)); }
    };

    // Three files in the file list, in-order mode, on the bus.
    std::unique_ptr<Served> serve(bool withFiles = true)
    {
        // The steps run in a fixed order: window, durations, play list, then the bus.
        auto s = std::make_unique<Served>();
        if (withFiles)
            s->files = s->fx.prepareThreeFilesInOrder();
        s->form = &s->fx.load();
        // Every file gets 30 seconds, so mpris:length reads 30000000 microseconds.
        s->fx.setDurations(s->files, 30.0);
        s->form->show();
        // The play list is built after load(), so this waits for it to reach three items, using
        // qWaitFor's default time-out. A null result makes the caller's QVERIFY(s) fail.
        if (withFiles && s->form->session().lists().playList().count() != 3
            && !QTest::qWaitFor([&] { return s->form->session().lists().playList().count() == 3; }))
            return nullptr;
        // The same number names the connection and selects the client, so the client talks to this
        // copy and not to one from another case.
        const int n = nextCopy();
        s->connection = QStringLiteral("form%1").arg(n);
        // If the services cannot start, serve() returns null and the caller's check fails.
        if (!s->fx.program->startBusServices(connectAs(s->connection)))
            return nullptr;
        s->client = clientOf(n);
        return s;
    }

private slots:
    // Each Player method must do what its button does, and a repeat that has nothing left to
    // change must do nothing.
    void methodsRunTheButtons()
    {
        auto s = serve();
        QVERIFY(s);
        Form1 &form = *s->form;
        FakePlayer &player = *s->fx.player;
        QCOMPARE(s->status(), QStringLiteral("Stopped"));

        s->call("Pause"); // nothing to pause: no box either
        QCOMPARE(s->fx.boxes.shown.size(), 0);
        QCOMPARE(player.pauses, 0);

        s->call("Play");
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), Stop);
        QCOMPARE(player.loads, QStringList{s->files[0]});
        QCOMPARE(player.State(), int(Player::Playing));
        QCOMPARE(s->status(), QStringLiteral("Playing"));
        // Play while already playing loads nothing more.
        s->call("Play");
        QCOMPARE(player.loads.size(), 1);

        s->call("Pause");
        QCOMPARE(control<QPushButton>(form, "PushButton4")->text(), Resume);
        QCOMPARE(player.State(), int(Player::Paused));
        QCOMPARE(s->status(), QStringLiteral("Paused"));
        // A second Pause does not pause the player again.
        s->call("Pause");
        QCOMPARE(player.pauses, 1);
        // Play while paused resumes playback, and the pause button shows Pause again.
        s->call("Play");
        QCOMPARE(control<QPushButton>(form, "PushButton4")->text(), Pause);
        QCOMPARE(player.State(), int(Player::Playing));

        s->call("PlayPause");
        QCOMPARE(s->status(), QStringLiteral("Paused"));
        s->call("PlayPause");
        QCOMPARE(s->status(), QStringLiteral("Playing"));

        // In in-order mode, Next loads files[1] and Previous goes back to files[0]. The file
        // list's selection then sits one past the file being heard.
        s->call("Next");
        QCOMPARE(player.loads.last(), s->files[1]);
        s->call("Previous");
        QCOMPARE(player.loads.last(), s->files[0]);
        QCOMPARE(form.session().lists().fileList().selectedPosition(), 1);

        s->call("Stop");
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), Start);
        QCOMPARE(control<QPushButton>(form, "PushButton4")->text(), Pause);
        QCOMPARE(player.State(), int(Player::Stopped));
        QCOMPARE(s->status(), QStringLiteral("Stopped"));
        // Stop while already stopped must not stop the player a second time.
        const int stops = player.stopsPlaying;
        s->call("Stop");
        QCOMPARE(player.stopsPlaying, stops);

        // Paused, then stopped from the bus.
        s->call("PlayPause");
        // PlayPause from stopped starts playing, and Pause then makes the status Paused.
        s->call("Pause");
        QCOMPARE(s->status(), QStringLiteral("Paused"));
        s->call("Stop");
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), Start);
        QCOMPARE(control<QPushButton>(form, "PushButton4")->text(), Pause);

        // Next from stopped plays, as the button does.
        s->call("Next");
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), Stop);
        QCOMPARE(s->status(), QStringLiteral("Playing"));
        QCOMPARE(s->fx.boxes.shown.size(), 0);
    }

    // With no files, Play shows the same "No files added." box as the button, yet the caption and
    // the status still turn to playing.
    void anEmptyPlayListSaysSoAsTheButtonDoes()
    {
        auto s = serve(false);
        QVERIFY(s);
        s->call("Play");
        // The call is answered first, then run.
        QTRY_COMPARE(s->fx.boxes.messages(), QStringList{"No files added."});
        QCOMPARE(control<QPushButton>(*s->form, "PushButton1")->text(), Stop);
        // The status follows the captions.
        QCOMPARE(s->status(), QStringLiteral("Playing"));
        s->call("Stop");
        QCOMPARE(control<QPushButton>(*s->form, "PushButton1")->text(), Start);
    }

    // The properties read the window and the player. Position is given in microseconds: 3.25
    // seconds of play gives at least 3250000. The 0.5 volume follows the slider at 50.
    void propertiesShowTheWindowAndThePlayer()
    {
        auto s = serve();
        QVERIFY(s);
        s->call("Play");
        s->fx.player->advance(3.25);
        const QVariantMap p = s->client->allProperties(Name, BusClient::Player);
        QCOMPARE(p.value("Position").toLongLong(), qlonglong((s->fx.player->Position()) * 1e6));
        QVERIFY(p.value("Position").toLongLong() >= 3250000);
        QCOMPARE(p.value("Volume").toDouble(), 0.5);
        const QVariantMap m = BusClient::toMap(p.value("Metadata"));
        // The title is "one", the base name of the first file, and the URL is its local file URL.
        QCOMPARE(m.value("xesam:url").toString(), QUrl::fromLocalFile(s->files[0]).toString());
        QCOMPARE(m.value("xesam:title").toString(), QStringLiteral("one"));
        QCOMPARE(m.value("mpris:length").toLongLong(), 30000000LL);

        // The call must return an empty string. Setting Volume to 0.3 moves the slider to 30,
        // updates the frame title and the stored "Volume Level", and sets the player to
        // volumeOfLevel(30).
        QCOMPARE(s->client->setProperty(Name, BusClient::Player, "Volume", 0.3), QString());
        QCOMPARE(control<QSlider>(*s->form, "Slider1")->value(), 30);
        QCOMPARE(control<QGroupBox>(*s->form, "Frame3")->title(), QStringLiteral("Volume Level = 30"));
        QCOMPARE(s->fx.stored(QStringLiteral("Volume Level")), QStringLiteral("30"));
        QCOMPARE(s->fx.player->Volume(), volumeOfLevel(30));
    }

    // Every change must reach listeners as one PropertiesChanged signal, whether it came from a
    // button, a timer, the slider or a bus call.
    void listenersHearEveryChangeWhateverCausedIt()
    {
        auto s = serve();
        QVERIFY(s);
        QVERIFY(s->client->listen(Name));
        auto &changes = s->client->changes;
        // Returns an empty map until some change has arrived.
        auto last = [&] { return changes.isEmpty() ? QVariantMap() : changes.last().changed; };

        // A button press: one signal for the status and the new track.
        control<QPushButton>(*s->form, "PushButton1")->click();
        s->client->sync(Name);
        QCOMPARE(changes.size(), 1);
        // The keys come back from a QVariantMap, so they are in sorted order.
        QCOMPARE(last().keys(), (QStringList{"Metadata", "PlaybackStatus"}));
        QCOMPARE(last().value("PlaybackStatus").toString(), QStringLiteral("Playing"));
        const QVariantMap firstTrack = last().value("Metadata").toMap();
        QCOMPARE(firstTrack.value("xesam:title").toString(), QStringLiteral("one"));

        // A section the section timer starts.
        s->fx.player->advance(30.0);
        QTRY_COMPARE(changes.size(), 2);
        QCOMPARE(last().keys(), QStringList{"Metadata"});
        const QVariantMap secondTrack = last().value("Metadata").toMap();
        QCOMPARE(secondTrack.value("xesam:title").toString(), QStringLiteral("two"));
        QVERIFY(secondTrack.value("mpris:trackid").value<QDBusObjectPath>()
                != firstTrack.value("mpris:trackid").value<QDBusObjectPath>());

        // The slider, moved in the window.
        control<QSlider>(*s->form, "Slider1")->setValue(70);
        s->client->sync(Name);
        QCOMPARE(changes.size(), 3);
        QCOMPARE(last().keys(), QStringList{"Volume"});
        QCOMPARE(last().value("Volume").toDouble(), 0.7);

        // A bus call.
        s->call("PlayPause");
        s->client->sync(Name);
        QCOMPARE(changes.size(), 4);
        QCOMPARE(last().keys(), QStringList{"PlaybackStatus"});
        QCOMPARE(last().value("PlaybackStatus").toString(), QStringLiteral("Paused"));

        // Another button, and nothing when nothing changes.
        control<QPushButton>(*s->form, "PushButton4")->click();
        // Setting the slider to 70 a second time changes nothing, so the count goes up by one
        // only, for the resume.
        control<QSlider>(*s->form, "Slider1")->setValue(70);
        s->client->sync(Name);
        QCOMPARE(changes.size(), 5);
        QCOMPARE(last().value("PlaybackStatus").toString(), QStringLiteral("Playing"));
    }

    // Bus calls made while a box or a modal dialog is open are not run then and not run later
    // either.
    void callsWaitForNoBoxAndNoDialog()
    {
        auto s = serve();
        QVERIFY(s);
        FakePlayer &player = *s->fx.player;
        // The -1 stays if the hook never ran, so the check below also proves the box was open.
        int loadsMeanwhile = -1;
        bool queuedRan = false;
        // The pause button while stopped opens a box, and this hook runs while that box is open.
        s->fx.boxes.whileOpen = [&] {
            s->call("Next");
            s->call("PlayPause");
            s->client->setProperty(Name, BusClient::Player, "Volume", 0.9);
            // The commands queued behind the replies have had their turn.
            queuedRan = passPostedEvents();
            loadsMeanwhile = player.loads.size();
        };
        control<QPushButton>(*s->form, "PushButton4")->click(); // "Please start playing first."
        QCOMPARE(s->fx.boxes.messages(), QStringList{"Please start playing first."});
        QVERIFY(queuedRan);
        // None of the three queued calls ran: no load, the caption is still Start and the slider
        // is still at 50, not 90.
        QCOMPARE(loadsMeanwhile, 0);
        QCOMPARE(control<QPushButton>(*s->form, "PushButton1")->text(), Start);
        QCOMPARE(control<QSlider>(*s->form, "Slider1")->value(), 50);
        s->fx.boxes.whileOpen = {};

        // A modal dialog holds back Next in the same way. Once it closes, the next Next loads one
        // file.
        QDialog chooser(s->form);
        chooser.setModal(true);
        chooser.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &chooser);
        s->call("Next");
        QCOMPARE(player.loads.size(), 0);
        chooser.close();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        s->call("Next");
        QCOMPARE(player.loads.size(), 1);
    }

    // Quit is never held back by a box: the program ends as a logout ends
    // it, saving the lists and waiting on no box (an error goes to standard
    // error instead).
    void quitWhileABoxIsOpenEndsWithoutWaiting()
    {
        // Inside the hook, Quit must end the program within 5 seconds while the one box is still
        // shown. The -1 values show whether the hook ran at all.
        auto s = serve();
        QVERIFY(s);
        int endsMeanwhile = -1;
        int boxesMeanwhile = -1;
        s->fx.boxes.whileOpen = [&] {
            s->client->call(Name, BusClient::Root, "Quit");
            if (QTest::qWaitFor([&] { return s->fx.processEnds > 0; }, 5000))
                endsMeanwhile = s->fx.processEnds;
            boxesMeanwhile = s->fx.boxes.shown.size();
        };
        control<QPushButton>(*s->form, "PushButton4")->click(); // "Please start playing first."
        QCOMPARE(endsMeanwhile, 1);
        QCOMPARE(boxesMeanwhile, 1);
        QCOMPARE(s->fx.stored(QStringLiteral("Files")), ListFormats::fileListText(s->files));
    }

    // A command that shows a box answers the caller first (playerctl waits
    // for the answer and gives up after its time-out): Play with a seconds
    // text that is no number.
    void aCommandThatShowsABoxAnswersFirst()
    {
        // The seconds text "ten" makes Play show an error box. The call is sent with asyncCall so
        // the test can watch for its reply while that box is open.
        auto s = serve();
        QVERIFY(s);
        control<QLineEdit>(*s->form, "Text1")->setText(QStringLiteral("ten"));
        QDBusPendingCall pending = s->client->connection().asyncCall(
            QDBusMessage::createMethodCall(Name, QLatin1String(BusClient::Path), BusClient::Player, "Play"));
        bool answeredMeanwhile = false;
        s->fx.boxes.whileOpen = [&] {
            answeredMeanwhile = QTest::qWaitFor([&] { return pending.isFinished(); }, 5000);
        };
        QTRY_COMPARE(s->fx.boxes.errors().size(), 1);
        QVERIFY(answeredMeanwhile);
        // The caller gets a normal reply, not an error, even though the command then shows an
        // error box.
        QCOMPARE(pending.reply().type(), QDBusMessage::ReplyMessage);
    }

    // OpenUri adds the file as a drop does and plays it; other URIs are
    // refused and change nothing.
    void openUriAddsAndPlays()
    {
        // The file name contains a space, so its URL carries the encoded form, which OpenUri must
        // decode.
        auto s = serve();
        QVERIFY(s);
        PathListModel &files = s->form->session().lists().fileList();
        const QString extra = touchFile(s->fx.home.makeDir(QStringLiteral("extra")) + QStringLiteral("/new one.mp3"));
        s->fx.player->durations.insert(extra, 30.0);
        // A remote https URI is answered with an error, and the file list keeps its three files.
        const QDBusMessage refused =
            s->client->call(Name, BusClient::Player, "OpenUri", {QStringLiteral("https://example.org/a.mp3")});
        QCOMPARE(refused.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(files.count(), 3);

        const QDBusMessage reply =
            s->client->call(Name, BusClient::Player, "OpenUri", {QUrl::fromLocalFile(extra).toString()});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(s->fx.player->loads, QStringList{extra});
        // The new file is appended after the three files and played at once, with no box.
        QCOMPARE(files.items(), s->files + QStringList{extra});
        QCOMPARE(control<QPushButton>(*s->form, "PushButton1")->text(), Stop);
        QVERIFY(s->fx.boxes.shown.isEmpty());

        // While playing, the next one added plays at once too.
        const QString another = touchFile(s->fx.home.path() + QStringLiteral("/extra/another.mp3"));
        s->fx.player->durations.insert(another, 30.0);
        s->client->call(Name, BusClient::Player, "OpenUri", {QUrl::fromLocalFile(another).toString()});
        QTRY_COMPARE(s->fx.player->loads, (QStringList{extra, another}));
    }

    // Raise must bring back a minimised window. Quit while playing stops the player, ends the
    // program once and stores the file list.
    void quitAndRaise()
    {
        auto s = serve();
        QVERIFY(s);
        s->form->showMinimized();
        s->client->call(Name, BusClient::Root, "Raise");
        QVERIFY(s->form->isVisible());
        QVERIFY(!(s->form->windowState() & Qt::WindowMinimized));

        s->call("Play");
        s->client->call(Name, BusClient::Root, "Quit");
        QTRY_COMPARE(s->fx.processEnds, 1);
        QCOMPARE(s->fx.player->State(), int(Player::Stopped));
        QCOMPARE(s->fx.stored(QStringLiteral("Files")), ListFormats::fileListText(s->files));
    }

    // Command-line paths are resolved against work: relative names, a folder name, a
    // percent-encoded file URL and absolute paths. Files join the file list after the stored one,
    // folders join the folder list with a trailing slash, and missing paths are listed in one box
    // in the order given.
    void commandLinePathsJoinTheLists()
    {
        Form1Fixture fx;
        const QString work = fx.home.makeDir(QStringLiteral("work"));
        const QString album = fx.home.makeDir(QStringLiteral("work/album"));
        const QString other = fx.home.makeDir(QStringLiteral("other folder"));
        const QString a = touchFile(work + QStringLiteral("/a.mp3"));
        const QString inAlbum = touchFile(album + QStringLiteral("/in album.mp3"));
        const QString spaced = touchFile(other + QStringLiteral("/b c.mp3"));
        const QString earlier = touchFile(work + QStringLiteral("/earlier.mp3"));
        fx.prepareSettings({{QStringLiteral("Files"), ListFormats::fileListText({earlier})}});
        Form1 &form = fx.load();
        form.show();
        // Waits for the stored file to be built into the play list before counting rebuilds, so
        // that build is not counted.
        QTRY_COMPARE(form.session().lists().playList().count(), 1);
        QSignalSpy rebuilt(&form.session().lists(), &Lists::rebuilt);

        form.session().addCommandLinePaths({QStringLiteral("a.mp3"), QStringLiteral("album"), QStringLiteral("missing.mp3"),
                                  QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded), other,
                                  fx.home.path() + QStringLiteral("/gone/x.mp3")},
                                 work);

        QCOMPARE(form.session().lists().fileList().items(), (QStringList{earlier, a, spaced}));
        QCOMPARE(form.session().lists().folderList().items(), (QStringList{album + QLatin1Char('/'), other + QLatin1Char('/')}));
        QCOMPARE(fx.boxes.messages(),
                 QStringList{QStringLiteral("These paths do not exist and were not added:\nmissing.mp3\n")
                             + fx.home.path() + QStringLiteral("/gone/x.mp3")});
        // The whole batch causes one rebuild. The three files plus the contents of the two folders
        // make five entries.
        QTRY_COMPARE(rebuilt.size(), 1);
        QCOMPARE(form.session().lists().playList().count(), 5);
        QVERIFY(form.session().lists().playList().items().contains(inAlbum));
        QTRY_COMPARE(fx.stored(QStringLiteral("Files")), ListFormats::fileListText({earlier, a, spaced}));
        QCOMPARE(fx.stored(QStringLiteral("ListView3")),
                 ListFormats::folderListText({album + QLatin1Char('/'), other + QLatin1Char('/')}));
        // Nothing plays by itself.
        QVERIFY(fx.player->loads.isEmpty());
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), Start);
    }

    // A batch of nothing but missing paths shows its box and leaves both lists, the busy flag and
    // the rebuild count unchanged.
    void onlyMissingPathsChangeNoList()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        // Waits for the start-up build before the spy is made, so that build is not counted.
        QTRY_VERIFY(!form.session().lists().isBusy());
        QSignalSpy rebuilt(&form.session().lists(), &Lists::rebuilt);
        form.session().addCommandLinePaths({QStringLiteral("nope.mp3")}, fx.home.path());
        QCOMPARE(fx.boxes.messages().size(), 1);
        QVERIFY(form.session().lists().fileList().isEmpty());
        QVERIFY(form.session().lists().folderList().isEmpty());
        // Nothing left for the event loop asks for one either.
        QVERIFY(passPostedEvents());
        QVERIFY(!form.session().lists().isBusy());
        QCOMPARE(rebuilt.size(), 0);
    }
};

QTEST_MAIN(TestForm1Desktop)
#include "test_form1_desktop.moc"
