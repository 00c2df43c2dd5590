/*
 * Runs MprisService on a private bus with a FakeBusHost and checks it from a separate client
 * connection. It covers the bus names the service takes and the properties of its root and player
 * interfaces. It also covers which calls reach the host as commands and when, how OpenUri sorts
 * URIs into opened paths and errors, and which property changes are signalled. Each test gets a
 * fresh service and client from serve. Most commands reach the host from posted events, so tests
 * pass those before reading host.calls, and client sync waits for the signals sent so far before
 * changes are counted.
 */
#include "MprisService.h"
#include "TrackMetadata.h"
#include "names/ApplicationId.h"
#include "support/BusTestCase.h"
#include "support/FakeBusHost.h"
#include "support/PostedEvents.h"
#include "support/ToneFiles.h"

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The well-known name that the first copy takes.
const QString Name = QLatin1String(MprisService::BusName);

}

// Lets RunState be a column in test data.
Q_DECLARE_METATYPE(RunState)

// The media-player interface on a private bus, against a stand-in window.
class TestMpris : public BusTestCase
{
    Q_OBJECT

    struct Served : ServedOnFakeHost<MprisService>
    {
        // A client on its own connection, which calls the service as another program would.
        std::unique_ptr<BusClient> client;
    };

    // Starts a service under the next copy number on its own connection. It returns null when
    // start fails, which each test checks with QVERIFY.
    std::unique_ptr<Served> serve()
    {
        auto s = std::make_unique<Served>();
        const int n = nextCopy();
        if (!s->start(connectAs(QStringLiteral("service%1").arg(n))))
            return nullptr;
        s->client = clientOf(n);
        return s;
    }

private slots:
    void takesTheNameAndASecondCopyTakesAnInstanceName()
    {
        auto first = serve();
        QVERIFY(first);
        QCOMPARE(first->service->busName(), Name);
        QVERIFY(first->client->nameHasOwner(Name));

        auto second = serve();
        QVERIFY(second);
        // A second copy gets the name plus .instance and its process id, and it still serves the
        // root interface there.
        const QString instance = Name + QStringLiteral(".instance%1").arg(::getpid());
        QCOMPARE(second->service->busName(), instance);
        QVERIFY(first->client->nameHasOwner(instance));
        QCOMPARE(second->client->property(instance, BusClient::Root, "Identity").toString(),
                 QStringLiteral("Tessaloop"));

        // The name is given back when the program goes.
        first.reset();
        // A new connection does the check, and QTRY is used because the name is freed some time
        // after the first service goes.
        BusClient watcher(busAddress(), QStringLiteral("watcher"));
        QTRY_VERIFY(!watcher.nameHasOwner(Name));
    }

    void withoutABusNothingIsServedAndNothingBreaks()
    {
        FakeBusHost host;
        MprisService service(host);
        QDBusConnection nowhere =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
        QVERIFY(!nowhere.isConnected());
        // start fails on an unconnected bus, and no name is held.
        QVERIFY(!service.start(nowhere));
        QVERIFY(service.busName().isEmpty());
        host.st = RunState::Playing;
        host.file = QStringLiteral("/m/a.mp3");
        // With no bus these calls have nothing to signal, and PlayPause still reaches the host
        // once posted events run.
        service.sectionStarted();
        service.refresh();
        service.PlayPause();
        QVERIFY(passPostedEvents()); // the command queued behind the call has had its turn
        // Only PlayPause reached the host; sectionStarted and refresh give no command.
        QCOMPARE(host.calls, QStringList{"PlayPause"});
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }

    void rootInterface()
    {
        auto s = serve();
        QVERIFY(s);
        const QVariantMap p = s->client->allProperties(Name, BusClient::Root);
        QCOMPARE(p.value("Identity").toString(), QStringLiteral("Tessaloop"));
        QCOMPARE(p.value("DesktopEntry").toString(), QLatin1String(ApplicationId));
        // The root interface offers quit and raise but no track list, and by default only file
        // URIs and audio/mpeg.
        QCOMPARE(p.value("CanQuit").toBool(), true);
        QCOMPARE(p.value("CanRaise").toBool(), true);
        QCOMPARE(p.value("HasTrackList").toBool(), false);
        QCOMPARE(p.value("SupportedUriSchemes").toStringList(), QStringList{"file"});
        QCOMPARE(p.value("SupportedMimeTypes").toStringList(), QStringList{"audio/mpeg"});

        // Raise reaches the host as soon as the call returns, with no posted events passed.
        s->client->call(Name, BusClient::Root, "Raise");
        QCOMPARE(s->host.calls, QStringList{"raise"});
        // Quit runs once the reply has gone out.
        QCOMPARE(s->client->call(Name, BusClient::Root, "Quit").type(), QDBusMessage::ReplyMessage);
        // Quit reaches the host only after its reply, so it is waited for.
        QTRY_COMPARE(s->host.calls, (QStringList{"raise", "quit"}));
    }

    void playerProperties_data()
    {
        QTest::addColumn<RunState>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("stopped") << RunState::Stopped << "Stopped";
        QTest::newRow("playing") << RunState::Playing << "Playing";
        QTest::newRow("paused") << RunState::Paused << "Paused";
    }
    void playerProperties()
    {
        QFETCH(RunState, status);
        QFETCH(QString, text);
        auto s = serve();
        QVERIFY(s);
        s->host.st = status;
        s->host.vol = 37;
        s->host.pos = 2.5;
        const QVariantMap p = s->client->allProperties(Name, BusClient::Player);
        QCOMPARE(p.value("PlaybackStatus").toString(), text);
        // A volume of 37 is read as 0.37, and a position of 2.5 s as 2500000 microseconds.
        QCOMPARE(p.value("Volume").toDouble(), 0.37);
        QCOMPARE(p.value("Position").toLongLong(), 2500000LL);
        // Rate is fixed at 1, and seeking is not offered.
        QCOMPARE(p.value("Rate").toDouble(), 1.0);
        QCOMPARE(p.value("MinimumRate").toDouble(), 1.0);
        QCOMPARE(p.value("MaximumRate").toDouble(), 1.0);
        for (const char *yes : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl"})
            QVERIFY2(p.value(yes).toBool(), yes);
        QCOMPARE(p.value("CanSeek").toBool(), false);
        QVERIFY(p.contains("Metadata"));
        // Nothing played yet: the interface's no-track id.
        QCOMPARE(BusClient::toMap(p.value("Metadata")).value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QLatin1String(TrackMetadata::NoTrack));
    }

    // Each method gives the command of its name; the transport decides what
    // it does in each state.
    void methodsGiveTheirCommands_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("calls");
        // Each of these six methods gives exactly the command of its own name.
        for (const char *method : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"})
            QTest::newRow(method) << method << QStringList{QLatin1String(method)};
        // Seek and SetPosition get a normal reply but give no command.
        QTest::newRow("Seek does nothing") << "Seek" << QStringList{};
        QTest::newRow("SetPosition does nothing") << "SetPosition" << QStringList{};
    }
    void methodsGiveTheirCommands()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, calls);
        auto s = serve();
        QVERIFY(s);
        s->host.st = RunState::Playing;
        QVariantList args;
        // Seek and SetPosition are sent with their arguments, so that the bus takes them as the
        // interface's methods.
        if (method == QLatin1String("Seek"))
            args << qlonglong(1000000);
        else if (method == QLatin1String("SetPosition"))
            args << QVariant::fromValue(QDBusObjectPath(TrackMetadata::trackId(1))) << qlonglong(0);
        const QDBusMessage reply = s->client->call(Name, BusClient::Player, method, args);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // Commands run from posted events after the reply, so those events are passed before
        // host.calls is read.
        QVERIFY(passPostedEvents());
        QCOMPARE(s->host.calls, calls);
    }

    // A command that opens a box waits for the user; the caller has its
    // answer before that (playerctl gives up after its time-out otherwise).
    void theReplyGoesOutBeforeTheCommandRuns()
    {
        auto s = serve();
        QVERIFY(s);
        QDBusMessage message =
            QDBusMessage::createMethodCall(Name, QLatin1String(BusClient::Path), BusClient::Player, "Next");
        // The call is asynchronous, so the client does not block and its reply can arrive while
        // the command runs.
        QDBusPendingCall pending = s->client->connection().asyncCall(message, 5000);
        bool answeredMeanwhile = false;
        // Runs inside the Next command and waits up to 5 s for the reply; true shows the reply did
        // not wait for the command to end.
        s->host.duringNext = [&] { answeredMeanwhile = QTest::qWaitFor([&] { return pending.isFinished(); }, 5000); };
        QTRY_COMPARE(s->host.calls, QStringList{"Next"});
        QVERIFY(answeredMeanwhile);
        QCOMPARE(pending.reply().type(), QDBusMessage::ReplyMessage);
    }

    // A file:// URI joins the file list and plays; anything else is refused
    // with an error, and nothing happens.
    void openUri_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("opened");
        // A folder is opened without a trailing slash, and localhost and a scheme in capitals are
        // accepted.
        QTest::newRow("file") << "file://@/a b.mp3" << QString() << "@/a b.mp3";
        QTest::newRow("percent-encoded") << "file://@/a%20b.mp3" << QString() << "@/a b.mp3";
        QTest::newRow("localhost") << "file://localhost@/a%20b.mp3" << QString() << "@/a b.mp3";
        QTest::newRow("folder") << "file://@/album" << QString() << "@/album";
        QTest::newRow("scheme in capitals") << "FILE://@/a%20b.mp3" << QString() << "@/a b.mp3";
        // Any scheme but file, or none at all, gives NotSupported.
        QTest::newRow("another scheme") << "https://example.org/a.mp3"
                                        << "org.freedesktop.DBus.Error.NotSupported" << QString();
        QTest::newRow("no scheme") << "@/a b.mp3" << "org.freedesktop.DBus.Error.NotSupported" << QString();
        // Another host, or a name that decodes to bytes that are not UTF-8, gives InvalidArgs; a
        // missing path gives FileNotFound.
        QTest::newRow("another host") << "file://elsewhere@/a%20b.mp3" << "org.freedesktop.DBus.Error.InvalidArgs"
                                      << QString();
        QTest::newRow("missing") << "file://@/gone.mp3" << "org.freedesktop.DBus.Error.FileNotFound" << QString();
        QTest::newRow("no UTF-8") << "file://@/caf%E9.mp3" << "org.freedesktop.DBus.Error.InvalidArgs" << QString();
        // Things that are there but hold no music are refused, never played or walked.
        QTest::newRow("pipe") << "file://@/pipe" << "org.freedesktop.DBus.Error.InvalidArgs" << QString();
        QTest::newRow("endless device") << "file:///dev/zero" << "org.freedesktop.DBus.Error.InvalidArgs" << QString();
        QTest::newRow("empty device") << "file:///dev/null" << "org.freedesktop.DBus.Error.InvalidArgs" << QString();
        QTest::newRow("kernel's files") << "file:///proc" << "org.freedesktop.DBus.Error.InvalidArgs" << QString();
    }
    void openUri()
    {
        QFETCH(QString, uri);
        QFETCH(QString, error);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("a b.mp3")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("album")));
        // The named pipe for the pipe row.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
        // Each @ in the row becomes the temporary folder.
        uri.replace(QLatin1Char('@'), dir.path());
        opened.replace(QLatin1Char('@'), dir.path());

        auto s = serve();
        QVERIFY(s);
        const QDBusMessage reply = s->client->call(Name, BusClient::Player, "OpenUri", {uri});
        QVERIFY(passPostedEvents());
        if (error.isEmpty()) {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            // An accepted URI gives one command: play followed by the decoded path.
            QCOMPARE(s->host.calls, QStringList{QStringLiteral("play ") + opened});
        } else {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), error);
            // Every error also carries a message.
            QVERIFY2(!reply.errorMessage().isEmpty(), qPrintable(error));
            QCOMPARE(s->host.calls, QStringList());
        }
    }

    void callsAreDroppedWhileABoxIsOpen()
    {
        auto s = serve();
        QVERIFY(s);
        s->host.st = RunState::Playing;
        // While the host does not accept, each call still gets a normal reply but nothing reaches
        // the host, and the volume stays at the host's 50.
        s->host.accepts = false;
        for (const char *method : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"})
            QCOMPARE(s->client->call(Name, BusClient::Player, method).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(s->client->call(Name, BusClient::Player, "OpenUri", {QStringLiteral("file:///")}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(s->client->setProperty(Name, BusClient::Player, "Volume", 0.2), QString());
        QVERIFY(passPostedEvents());
        QCOMPARE(s->host.calls, QStringList());
        QCOMPARE(s->host.vol, 50);
        // Raise only shows the window, and with it the box.
        s->client->call(Name, BusClient::Root, "Raise");
        // Raise reaches the host even so.
        QCOMPARE(s->host.calls, QStringList{"raise"});

        s->host.accepts = true;
        s->client->call(Name, BusClient::Player, "Pause");
        QVERIFY(passPostedEvents());
        QCOMPARE(s->host.calls, (QStringList{"raise", "Pause"}));

        // A command that found the window free waits for its reply to go
        // out; a box opened meanwhile drops it.
        s->service->Next();
        // Next was queued while the host accepted. Turning accepts off before the posted events
        // pass shows that acceptance is checked again when the command runs.
        s->host.accepts = false;
        QVERIFY(passPostedEvents());
        QCOMPARE(s->host.calls, (QStringList{"raise", "Pause"}));
    }

    // Quit is never refused: with a box open, the host ends the program as
    // a logout does, without waiting on the box.
    void quitIsTakenWhileABoxIsOpen()
    {
        auto s = serve();
        QVERIFY(s);
        s->host.accepts = false;
        // CanQuit stays true while the host does not accept, and Quit still reaches it after the
        // reply.
        QCOMPARE(s->client->property(Name, BusClient::Root, "CanQuit").toBool(), true);
        QCOMPARE(s->client->call(Name, BusClient::Root, "Quit").type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(s->host.calls, QStringList{"quit"});
    }

    void volumeSetsTheSlider_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<int>("level");
        QTest::newRow("silence") << 0.0 << 0;
        QTest::newRow("a quarter") << 0.25 << 25;
        // The level is the volume times 100, rounded and held to 0..100: 0.336 gives 33.6 and so
        // 34, 1.5 gives 100, and -0.3 gives 0.
        QTest::newRow("rounded to the nearest step") << 0.336 << 34;
        QTest::newRow("full") << 1.0 << 100;
        QTest::newRow("above full") << 1.5 << 100;
        QTest::newRow("below silence") << -0.3 << 0;
    }
    void volumeSetsTheSlider()
    {
        QFETCH(double, volume);
        QFETCH(int, level);
        auto s = serve();
        QVERIFY(s);
        QCOMPARE(s->client->setProperty(Name, BusClient::Player, "Volume", volume), QString());
        QCOMPARE(s->host.vol, level);
        // Reading Volume back gives the stored level over 100, not the value that was sent.
        QCOMPARE(s->client->property(Name, BusClient::Player, "Volume").toDouble(), level / 100.0);
    }

    // A value of another type is refused with an error and changes nothing. QtDBus 6.4 names
    // that error InternalError for an adaptor's property, which a generated adaptor cannot change.
    void aVolumeThatIsNoNumberIsRefused()
    {
        auto s = serve();
        QVERIFY(s);
        QVERIFY(!s->client->setProperty(Name, BusClient::Player, "Volume", QStringLiteral("loud")).isEmpty());
        // The host level stays at its starting 50, and no command is given.
        QCOMPARE(s->host.vol, 50);
        QVERIFY(s->host.calls.isEmpty());
    }

    void rateStaysOne()
    {
        auto s = serve();
        QVERIFY(s);
        // Setting Rate to 2 is ignored, and reading it gives 1.
        s->client->setProperty(Name, BusClient::Player, "Rate", 2.0);
        QCOMPARE(s->client->property(Name, BusClient::Player, "Rate").toDouble(), 1.0);
    }

    void listenersHearOnlyWhatChanged()
    {
        auto s = serve();
        QVERIFY(s);
        QVERIFY(s->client->listen(Name));
        auto &changes = s->client->changes;

        // A refresh with nothing changed sends no signal; sync waits for anything sent so far.
        s->service->refresh();
        s->client->sync(Name);
        QCOMPARE(changes.size(), 0);

        s->host.st = RunState::Playing;
        s->service->refresh();
        s->client->sync(Name);
        // Only the changed property is sent, under the player interface.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].interface, QLatin1String(BusClient::Player));
        QCOMPARE(changes[0].changed.keys(), QStringList{"PlaybackStatus"});
        QCOMPARE(changes[0].changed.value("PlaybackStatus").toString(), QStringLiteral("Playing"));

        s->host.vol = 30;
        s->service->refresh();
        s->client->sync(Name);
        // A second refresh with the volume still 30 adds nothing, so there are two changes in all.
        s->service->refresh();
        s->client->sync(Name);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[1].changed.keys(), QStringList{"Volume"});
        // A level of 30 is sent as 0.3.
        QCOMPARE(changes[1].changed.value("Volume").toDouble(), 0.3);

        // Each section is a track of its own, also the same file again.
        s->host.file = QStringLiteral("/nowhere/a.mp3");
        s->host.dur = 30.0;
        // Each sectionStarted sends new Metadata with a new track id, even for the same file.
        s->service->sectionStarted();
        s->client->sync(Name);
        s->service->sectionStarted();
        s->client->sync(Name);
        QCOMPARE(changes.size(), 4);
        const QVariantMap first = changes[2].changed.value("Metadata").toMap();
        const QVariantMap second = changes[3].changed.value("Metadata").toMap();
        QCOMPARE(first.value("xesam:url").toString(), QStringLiteral("file:///nowhere/a.mp3"));
        QCOMPARE(first.value("xesam:title").toString(), QStringLiteral("a"));
        // A duration of 30 s is sent as 30000000 microseconds, and the title is the file name
        // without its extension.
        QCOMPARE(first.value("mpris:length").toLongLong(), 30000000LL);
        QVERIFY(first.value("mpris:trackid").value<QDBusObjectPath>().path()
                != second.value("mpris:trackid").value<QDBusObjectPath>().path());

        // Changes made in one go are told in one signal.
        s->host.st = RunState::Stopped;
        s->host.vol = 31;
        s->service->refresh();
        // refresh and sectionStarted before one sync give one signal holding three keys, listed in
        // QVariantMap's key order.
        s->service->sectionStarted();
        s->client->sync(Name);
        QCOMPARE(changes.size(), 5);
        QCOMPARE(changes[4].changed.keys(), (QStringList{"Metadata", "PlaybackStatus", "Volume"}));
        s->host.st = RunState::Playing;
        s->service->refresh();
        s->client->sync(Name);
        QCOMPARE(changes.size(), 6);

        // A bus call that changes the state is heard too.
        s->client->call(Name, BusClient::Player, "Pause");
        // Pause from the bus runs from posted events, so its change is waited for.
        QTRY_COMPARE(changes.size(), 7);
        QCOMPARE(changes[6].changed.value("PlaybackStatus").toString(), QStringLiteral("Paused"));
        // A Volume set from the bus is signalled too.
        s->client->setProperty(Name, BusClient::Player, "Volume", 0.8);
        s->client->sync(Name);
        QCOMPARE(changes.size(), 8);
        QCOMPARE(changes[7].changed.value("Volume").toDouble(), 0.8);
    }

    // Each section start tells the tags that came with its file.
    void tagsFollowTheSectionStart()
    {
        auto s = serve();
        QVERIFY(s);
        QVERIFY(s->client->listen(Name));
        auto &changes = s->client->changes;
        // Returns the Metadata of the latest change, or an empty map when none has come.
        auto lastTrack = [&] {
            return changes.isEmpty() ? QVariantMap() : changes.last().changed.value("Metadata").toMap();
        };

        s->host.file = QStringLiteral("/m/tagged file.mp3");
        s->host.tagged = TrackTags{QStringLiteral("Dawn Chorus"), {QStringLiteral("Ana Ríos")}, QStringLiteral("Morning")};
        // The tags come from host.tagged, and QTRY is used because the signal carrying them may
        // come after sectionStarted returns.
        s->service->sectionStarted();
        QTRY_COMPARE(lastTrack().value("xesam:title").toString(), QStringLiteral("Dawn Chorus"));
        QCOMPARE(lastTrack().value("xesam:artist").toStringList(), QStringList{"Ana Ríos"});
        QCOMPARE(lastTrack().value("xesam:album").toString(), QStringLiteral("Morning"));
        // The Metadata property, read directly, agrees with the signal.
        const QVariantMap got = s->client->property(Name, BusClient::Player, "Metadata").toMap();
        QCOMPARE(got.value("xesam:title").toString(), QStringLiteral("Dawn Chorus"));

        // A file without tags keeps its name.
        const qsizetype before = changes.size();
        s->host.file = QStringLiteral("/m/plain file.mp3");
        s->host.tagged = TrackTags();
        s->service->sectionStarted();
        QTRY_VERIFY(changes.size() > before);
        // With no tags, the title is the file name, and the artist and album keys are left out.
        QCOMPARE(lastTrack().value("xesam:title").toString(), QStringLiteral("plain file"));
        QCOMPARE(lastTrack().value("xesam:artist"), QVariant());
        QCOMPARE(lastTrack().value("xesam:album"), QVariant());
    }

    // What can be opened follows what counts as music.
    void supportedTypesFollowTheMusicRule()
    {
        auto s = serve();
        QVERIFY(s);
        // With AllAudio the types include MPEG, FLAC, WAV and AIFF, and none of them is listed
        // twice.
        s->host.rule = MusicRule::AllAudio;
        QStringList types = s->client->property(Name, BusClient::Root, "SupportedMimeTypes").toStringList();
        for (const char *type : {"audio/mpeg", "audio/flac", "audio/x-wav", "audio/x-aiff"})
            QVERIFY2(types.contains(QLatin1String(type)), qPrintable(types.join(' ')));
        QCOMPARE(types.removeDuplicates(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMpris)
#include "test_mpris.moc"
