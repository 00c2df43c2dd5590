/*
 * Runs the built tessaloop executable as a separate process and drives it from outside. It uses a
 * private D-Bus session bus through playerctl and BusClient, a bus address that points at no
 * socket, later starts with no display that hand commands to a running copy, and a cmake install
 * into a temporary prefix. Results are read from exit codes, standard output and error, the
 * windows xdotool finds for the process id, MPRIS properties, and the lists and settings left on
 * disk. Each case makes its own TestHome, most make their own PrivateBus, and the executable's
 * folder comes from TESSALOOP_TEST_BINARY_DIR.
 */
#include "names/ApplicationId.h"
#include "settings/SettingsStore.h"
#include "support/StoredLists.h"
#include "support/BusClient.h"
#include "support/PrivateBus.h"
#include "support/StalledShare.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"
#include "support/TouchFile.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

// The MPRIS name the first running copy owns. A second copy registers this name with .instance and
// its process id appended.
const QString Name = QStringLiteral("org.mpris.MediaPlayer2.tessaloop");

// Folder holding the built executable; it is empty if the variable is unset.
QString buildDir()
{
    return qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR");
}

// The program's window is up once the window system knows it by caption and
// process (other tests may show windows of the same name meanwhile).
bool windowShown(const QProcess &program)
{
    // Polls up to 200 times with 100 ms pauses, so about 20 seconds plus each search's own run.
    // xdotool exits with 0 and prints window ids only when something matches, and ^Tessaloop$
    // matches only the exact caption of a window of this process.
    for (int i = 0; i < 200; ++i) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                      QString::number(program.processId()), QStringLiteral("--name"), QStringLiteral("^Tessaloop$")});
        search.waitForFinished(5000);
        if (search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Whether the process has any window the window system knows of.
bool windowOf(const QProcess &program)
{
    QProcess search;
    // A single unanchored search: any window of the process whose name contains Tessaloop counts.
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                                             QString::number(program.processId()), QStringLiteral("--name"),
                                             QStringLiteral("Tessaloop")});
    search.waitForFinished(5000);
    return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

// playerctl's answer, trimmed.
QString playerctl(const QString &address, const QStringList &args)
{
    // playerctl gets the test bus's address in its environment and talks only to the player named
    // tessaloop. When it does not finish within 15 s, a marker text comes back that no expected
    // answer equals.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=tessaloop")} + args);
    if (!p.waitForFinished(15000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool endsCleanly(QProcess &program)
{
    // Waits up to 15 s; a crash, a timeout or a non-zero exit code counts as not clean.
    return program.waitForFinished(15000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// Outcome of a later start. exitCode stays -1, with empty output, when the process did not end
// normally within the wait.
struct Ended
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A later start, given something for the running copy, with no display at
// all: it must end without making a window.
Ended laterStart(const QString &busAddress, const QString &workingFolder, const QStringList &args)
{
    QProcess later;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY and WAYLAND_DISPLAY removed, the later start has no display, so it can only
    // succeed by passing its work over the bus.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    later.setProcessEnvironment(env);
    later.setWorkingDirectory(workingFolder);
    later.start(qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tessaloop"), args);
    Ended ended;
    // When the start hangs or crashes, the default Ended is returned, so any expected exit code
    // fails.
    if (!later.waitForFinished(15000) || later.exitStatus() != QProcess::NormalExit)
        return ended;
    ended.exitCode = later.exitCode();
    ended.out = QString::fromLocal8Bit(later.readAllStandardOutput());
    ended.err = QString::fromLocal8Bit(later.readAllStandardError());
    return ended;
}

}

// The real program on the desktop: steered by playerctl on a bus of the
// test's own, without any bus, and installed into a prefix of its own.
class TestProgramDesktop : public QObject
{
    Q_OBJECT

    void start(QProcess &program, const QString &exe, const QString &workingFolder, const QString &busAddress,
               const QStringList &args = {})
    {
        // Each start gets the given bus address and turns on the tessaloop.start debug category,
        // whose lines some cases then look for in standard error.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessaloop.start.debug=true"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(workingFolder);
        program.start(exe, args);
    }

private slots:
    void playerctlSteersTheProgram()
    {
        TestHome home;
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        const QString music = home.makeDir(QStringLiteral("music"));
        const QString song = music + QStringLiteral("/song.mp3");
        // A 30-second MP3 tagged with title and artist supplies the metadata checked below.
        QVERIFY(ToneFiles::makeTaggedMp3(song, 30.0, QStringLiteral("Dawn Chorus"), QStringLiteral("Ana"),
                                         QStringLiteral("Morning")));

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        // A relative path, taken from the program's working folder.
        start(program, buildDir() + QStringLiteral("/tessaloop"), music, bus.address(), {QStringLiteral("song.mp3")});
        QVERIFY(program.waitForStarted(10000));
        BusClient client(bus.address(), QStringLiteral("watcher"));
        // Owning the MPRIS name is the sign that the player interface is ready for playerctl.
        QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(Name), 20000);

        // The program starts Stopped even though it was given a file.
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("status")}), QStringLiteral("Stopped"));
        playerctl(bus.address(), {QStringLiteral("play")});
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("status")}), QStringLiteral("Playing"));
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
                 QUrl::fromLocalFile(song).toString());
        // The title may arrive after playback starts, so its check is retried.
        QTRY_COMPARE(playerctl(bus.address(), {QStringLiteral("metadata"), QStringLiteral("title")}),
                     QStringLiteral("Dawn Chorus"));
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("metadata"), QStringLiteral("artist")}),
                 QStringLiteral("Ana"));
        // An MPRIS volume of 0.25 is saved at shutdown as Volume Level 25, on the slider's scale.
        playerctl(bus.address(), {QStringLiteral("volume"), QStringLiteral("0.25")});
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("volume")}).toDouble(), 0.25);
        playerctl(bus.address(), {QStringLiteral("play-pause")});
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("status")}), QStringLiteral("Paused"));
        // Next while paused plays again.
        playerctl(bus.address(), {QStringLiteral("next")});
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("status")}), QStringLiteral("Playing"));
        playerctl(bus.address(), {QStringLiteral("stop")});
        QCOMPARE(playerctl(bus.address(), {QStringLiteral("status")}), QStringLiteral("Stopped"));

        // A second copy serves under its own instance name.
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        start(second, buildDir() + QStringLiteral("/tessaloop"), home.path(), bus.address());
        QVERIFY(second.waitForStarted(10000));
        // For example, a second copy with process id 4242 owns the base name followed by
        // .instance4242.
        const QString instance = Name + QStringLiteral(".instance%1").arg(second.processId());
        QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(instance), 20000);
        // Quit sent to the instance name ends only that copy, and the first keeps the base name.
        QCOMPARE(client.call(instance, BusClient::Root, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(endsCleanly(second));
        QVERIFY(client.nameHasOwner(Name));

        // Quit runs the close box's shutdown: the lists are saved.
        client.call(Name, BusClient::Root, QStringLiteral("Quit"));
        QVERIFY(endsCleanly(program));
        // The settings are read only after the program has ended and written them.
        SettingsStore after;
        QCOMPARE(storedList(ListStore::Which::Files), QStringList{song});
        QCOMPARE(after.get(QStringLiteral("Volume Level")), QStringLiteral("25"));
    }

    // However fast Next comes, no box says a file that is there is missing:
    // after a thousand pipelined calls the program still plays and takes
    // commands (an open box would drop the Pause).
    void aBurstOfNextShowsNoBox()
    {
        TestHome home;
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        const QString music = home.makeDir(QStringLiteral("music"));
        QStringList songs;
        for (int i = 1; i <= 3; ++i) {
            songs << music + QStringLiteral("/%1.mp3").arg(i);
            // Three 20-second tagged songs give Next somewhere to go.
            QVERIFY(ToneFiles::makeTaggedMp3(songs.last(), 20.0, QStringLiteral("Song %1").arg(i), QString(),
                                             QString()));
        }
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        start(program, buildDir() + QStringLiteral("/tessaloop"), music, bus.address(), songs);
        QVERIFY(program.waitForStarted(10000));
        BusClient client(bus.address(), QStringLiteral("burst"));
        QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(Name), 20000);
        client.call(Name, BusClient::Player, QStringLiteral("Play"));

        QList<QDBusPendingCall> calls;
        // All 1000 Next calls are sent before any answer is awaited, each with a 30 s timeout, so
        // they pile up in the program's queue.
        for (int i = 0; i < 1000; ++i) {
            calls << client.connection().asyncCall(
                QDBusMessage::createMethodCall(Name, QLatin1String(BusClient::Path), QLatin1String(BusClient::Player),
                                               QStringLiteral("Next")),
                30000);
        }
        // Every one of them must be answered without a D-Bus error.
        for (QDBusPendingCall &call : calls) {
            call.waitForFinished();
            QVERIFY2(!call.isError(), qPrintable(call.error().message()));
        }
        // Each call is answered before its command runs: the commands may
        // still be running through (slowly in a sanitizer build).
        QTRY_COMPARE_WITH_TIMEOUT(client.property(Name, BusClient::Player, QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 120000);
        // A Pause that takes effect shows that no box was holding up the commands.
        client.call(Name, BusClient::Player, QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(client.property(Name, BusClient::Player, QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Paused"), 30000);
        client.call(Name, BusClient::Root, QStringLiteral("Quit"));
        QVERIFY(endsCleanly(program));
    }

    // A read that hangs for good may keep the process alive after Quit, but
    // never its window or its bus names: a later start must not find a ghost.
    void aHungReadLeavesNoGhost()
    {
        TestHome home;
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        const QString served = home.makeDir(QStringLiteral("served"));
        // The file is created in the served folder under the name StalledShare builds; per the
        // case's comment, the first read of it hangs.
        const QString name = StalledShare::stalledName(0, -1, QStringLiteral("hung.mp3"));
        QVERIFY(ToneFiles::makeMp3(served + QLatin1Char('/') + name, 20.0, 440));
        // The share mounts the served folder with FUSE under home/share and is unmounted when it
        // is reset.
        auto share = std::make_unique<StalledShare>(served, home.path() + QStringLiteral("/share"));
        // Where FUSE cannot be mounted the case is skipped, not failed.
        if (!share->isMounted())
            QSKIP("FUSE cannot be mounted here");

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        // The program is given the file by its path inside the share.
        start(program, buildDir() + QStringLiteral("/tessaloop"), home.path(), bus.address(), {share->path(name)});
        QVERIFY(program.waitForStarted(10000));
        BusClient client(bus.address(), QStringLiteral("ghost"));
        QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(Name), 20000);
        QVERIFY(windowShown(program));
        // The file's first read hangs; the close comes while it does.
        client.call(Name, BusClient::Player, QStringLiteral("Play"));
        client.call(Name, BusClient::Root, QStringLiteral("Quit"));

        // After Quit the bus name and the window must each go within 15 s, while the process
        // itself may still be stuck in the read.
        QTRY_VERIFY_WITH_TIMEOUT(!client.nameHasOwner(Name), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!windowOf(program), 15000);
        // Once the share goes away the hung read fails and the process ends.
        share.reset();
        QVERIFY(program.waitForFinished(15000));
    }

    // tessaloop --start-stop and the others act on the running copy as their
    // hot keys do, from a start that has no display; paths given to a later
    // start join the running copy's lists, and no second window comes up.
    void laterStartsHandTheirWorkToTheRunningCopy()
    {
        TestHome home;
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        const QString music = home.makeDir(QStringLiteral("music"));
        const QString first = music + QStringLiteral("/first.mp3");
        QVERIFY(ToneFiles::makeMp3(first, 30.0));
        const QString elsewhere = home.makeDir(QStringLiteral("elsewhere"));
        const QString second = elsewhere + QStringLiteral("/second.mp3");
        QVERIFY(ToneFiles::makeMp3(second, 30.0));
        const QString album = home.makeDir(QStringLiteral("elsewhere/album"));

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        start(program, buildDir() + QStringLiteral("/tessaloop"), music, bus.address(), {first});
        QVERIFY(program.waitForStarted(10000));
        BusClient client(bus.address(), QStringLiteral("watcher"));
        QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(Name), 20000);
        // Both names must be owned before later starts try to reach the running copy.
        QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(QLatin1String(ApplicationId)), 20000);
        const auto status = [&] { return playerctl(bus.address(), {QStringLiteral("status")}); };

        // Each option is run by a new later start and must lead to the given status: --start-stop
        // plays, --pause-resume toggles twice, --next and --previous keep playing, and a second
        // --start-stop stops.
        const QList<QPair<QString, QString>> steps{{QStringLiteral("--start-stop"), QStringLiteral("Playing")},
                                                   {QStringLiteral("--pause-resume"), QStringLiteral("Paused")},
                                                   {QStringLiteral("--pause-resume"), QStringLiteral("Playing")},
                                                   {QStringLiteral("--next"), QStringLiteral("Playing")},
                                                   {QStringLiteral("--previous"), QStringLiteral("Playing")},
                                                   {QStringLiteral("--start-stop"), QStringLiteral("Stopped")}};
        for (const auto &[option, after] : steps) {
            // Exit code 0 with nothing on standard error means the command was handed over.
            const Ended ended = laterStart(bus.address(), home.path(), {option});
            QCOMPARE(ended.exitCode, 0);
            QCOMPARE(ended.err, QString());
            // The status changes after the later start has already ended, so it is polled.
            QTRY_COMPARE(status(), after);
        }

        // "Open with": a relative file and a folder, taken from the later
        // start's working folder.
        const Ended opened = laterStart(bus.address(), elsewhere, {QStringLiteral("second.mp3"), QStringLiteral("album")});
        QCOMPARE(opened.exitCode, 0);
        QCOMPARE(opened.err, QString());
        // No second copy came up: one media player on the bus.
        QCOMPARE(client.connection().interface()->registeredServiceNames().value().filter(Name).size(), 1);

        client.call(Name, BusClient::Root, QStringLiteral("Quit"));
        QVERIFY(endsCleanly(program));
        // After Quit, second follows first in the saved file list, and the folder list contains
        // album somewhere in its joined text.
        QCOMPARE(storedList(ListStore::Which::Files), (QStringList{first, second}));
        const QStringList folders = storedList(ListStore::Which::Folders);
        QVERIFY2(folders.join(QLatin1Char(';')).contains(album), qPrintable(folders.join(QLatin1Char(';'))));
    }

    void withoutARunningCopyACommandSaysSo()
    {
        TestHome home;
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        // With a bus but no running copy, --next gets exit code 1 and a one-line message on
        // standard error, with nothing on standard output.
        const Ended ended = laterStart(bus.address(), home.path(), {QStringLiteral("--next")});
        QCOMPARE(ended.exitCode, 1);
        QCOMPARE(ended.err, QStringLiteral("tessaloop: no copy of Tessaloop is running to take --next.\n"));
        QCOMPARE(ended.out, QString());
        // Without any session bus it is the same.
        const Ended noBus = laterStart(QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus-here"),
                                       home.path(), {QStringLiteral("--pause-resume")});
        QCOMPARE(noBus.exitCode, 1);
        QVERIFY2(noBus.err.startsWith(QLatin1String("tessaloop: no copy of Tessaloop is running to take --pause-resume.")),
                 qPrintable(noBus.err));
        QCOMPARE(noBus.err.count(QLatin1Char('\n')), 1);
    }

    void withoutABusTheProgramWorks()
    {
        TestHome home;
        const QString music = home.makeDir(QStringLiteral("music"));
        QVERIFY(ToneFiles::makeMp3(music + QStringLiteral("/a.mp3"), 2.0));
        QProcess program;
        start(program, buildDir() + QStringLiteral("/tessaloop"), home.path(),
              QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus-here"),
              {QStringLiteral("file://") + music + QStringLiteral("/a.mp3")});
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(windowShown(program), "the window did not appear");
        // A pid of 0 would signal this whole process group.
        QVERIFY(program.processId() > 0);
        // SIGTERM must lead to a normal exit with code 0 that runs the shutdown, since the file
        // list is found saved.
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(endsCleanly(program));
        const QString log = QString::fromUtf8(program.readAllStandardError());
        // The start debug log reports that the media player interface was not served.
        QVERIFY2(log.contains(QLatin1String("media player interface served false")), qPrintable(log));
        // The URL was saved as a plain path.
        QCOMPARE(storedList(ListStore::Which::Files), QStringList{music + QStringLiteral("/a.mp3")});
    }

    // Help and the version need no display: none is given.
    void answersItsOptionsBeforeAnyWindow_data()
    {
        // Rows with display false have no display and QT_QPA_PLATFORM forced to xcb, so opening a
        // window would fail. For a row to pass, its answer must come before any window: out is a
        // prefix of standard output, and err a part of standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help", "a.mp3"} << false << 0
                              << "Usage: tessaloop [option] [--] [file or folder ...]\n"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << false << 0 << "Tessaloop "
                                 << "";
        QTest::newRow("unknown option") << QStringList{"--bogus", "a.mp3"} << true << 2 << ""
                                        << "tessaloop: Unknown option 'bogus'.\n";
        QTest::newRow("unknown option, no display") << QStringList{"--bogus", "a.mp3"} << false << 2 << ""
                                                    << "tessaloop: Unknown option 'bogus'.\n";
        // Before "--", "-a.mp3" is read as an option even though a file of that name exists.
        QTest::newRow("a path that looks like an option") << QStringList{"-a.mp3"} << true << 2 << ""
                                                          << "tessaloop: Unknown option 'a.mp3'.\n";
        QTest::newRow("a path that looks like an option, no display")
            << QStringList{"-a.mp3"} << false << 2 << "" << "tessaloop: Unknown option 'a.mp3'.\n";
        // A hot-key command given a path is refused with exit code 2.
        QTest::newRow("a command with a path, no display")
            << QStringList{"--next", "a.mp3"} << false << 2 << "" << "tessaloop: --next takes no paths.\n";
    }
    void answersItsOptionsBeforeAnyWindow()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TestHome home;
        // Both files exist, so no refusal can come from a missing file.
        touchFile(home.path() + QStringLiteral("/a.mp3"));
        touchFile(home.path() + QStringLiteral("/-a.mp3"));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!display) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home.path());
        program.start(buildDir() + QStringLiteral("/tessaloop"), args);
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        // Qt may warn before the refusal.
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
        // Nothing was started: no list was saved.
        QCOMPARE(SettingsStore().get(QStringLiteral("Files"), QStringLiteral("<absent>")), QStringLiteral("<absent>"));
    }

    void aPathAfterTheOptionsMayStartWithADash()
    {
        TestHome home;
        const QString music = home.makeDir(QStringLiteral("music"));
        QVERIFY(ToneFiles::makeMp3(music + QStringLiteral("/-odd.mp3"), 2.0));
        QProcess program;
        // After "--", "-odd.mp3" is taken as a path relative to the music folder, and it is saved
        // with no bus present.
        start(program, buildDir() + QStringLiteral("/tessaloop"), music,
              QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus-here"),
              {QStringLiteral("--"), QStringLiteral("-odd.mp3")});
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(windowShown(program), "the window did not appear");
        // A pid of 0 would signal this whole process group.
        QVERIFY(program.processId() > 0);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(endsCleanly(program));
        QCOMPARE(storedList(ListStore::Which::Files), QStringList{music + QStringLiteral("/-odd.mp3")});
    }

    void theInstalledProgramFindsItsFiles()
    {
        TestHome home;
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // cmake --install copies the build into the temporary prefix, which QTemporaryDir removes
        // when the case ends.
        install.start(QStringLiteral("cmake"),
                      {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QCOMPARE(install.exitCode(), 0);

        const QString p = prefix.path();
        const QString data = p + QStringLiteral("/share/tessaloop");
        // Checks the executable, the cursor, the drag icon, the desktop entry named after
        // ApplicationId, and the scalable icon.
        for (const QString &file :
             {QStringLiteral("/bin/tessaloop"), QStringLiteral("/share/tessaloop/HAND-M.CUR"),
              QStringLiteral("/share/tessaloop/drag.ico"), QStringLiteral("/share/applications/%1.desktop").arg(QLatin1String(ApplicationId)),
              QStringLiteral("/share/icons/hicolor/scalable/apps/tessaloop.svg")})
            QVERIFY2(QFileInfo::exists(p + file), qPrintable(file));
        QVERIFY(!QDir(data + QStringLiteral("/Samples")).entryList(QDir::Files).isEmpty());
        // The installed Samples must hold the same file names as the build's Samples, and at least
        // one.
        QCOMPARE(QDir(data + QStringLiteral("/Samples")).entryList(QDir::Files),
                 QDir(buildDir() + QStringLiteral("/Samples")).entryList(QDir::Files));
        // The PNG icons at 48 and 256 must each have exactly that size in pixels.
        for (int size : {48, 256}) {
            QImageReader icon(p + QStringLiteral("/share/icons/hicolor/%1x%1/apps/tessaloop.png").arg(size));
            QCOMPARE(icon.size(), QSize(size, size));
        }

        // Started from elsewhere, with nothing beside the executable.
        const QString elsewhere = home.makeDir(QStringLiteral("elsewhere"));
        QProcess program;
        // Started from an unrelated folder with no bus, the program must find its data under
        // share/tessaloop.
        start(program, p + QStringLiteral("/bin/tessaloop"), elsewhere,
              QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus-here"));
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(windowShown(program), "the window did not appear");
        // A pid of 0 would signal this whole process group.
        QVERIFY(program.processId() > 0);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(endsCleanly(program));
        const QString log = QString::fromUtf8(program.readAllStandardError());
        // The debug log names the data folder found, with its three items, and reports that the
        // hand cursor loaded from it.
        QVERIFY2(log.contains(QStringLiteral("program folder %1 holds Samples,HAND-M.CUR,drag.ico").arg(data)),
                 qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("hand cursor loaded true")), qPrintable(log));
    }
};

// QTEST_GUILESS_MAIN gives this process only a core application: the windows belong to the started
// programs, and the cases only need an event loop and child processes.
QTEST_GUILESS_MAIN(TestProgramDesktop)
#include "test_program_desktop.moc"
