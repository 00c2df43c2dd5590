/*
 * Times, for the whole program started as a child process, how long a Next or a Trash bus call
 * takes until the next section is heard at the sound server. It builds a temporary home holding
 * copies of the two files, a list store and a settings file, then starts the program there with
 * its session bus and sound server pointed at a private bus and the given server. After waiting
 * for the program's bus name, it drives a fixed sequence of calls. Each timed call first waits for
 * quiet at the recorder, then polls it for the first onset after the call.
 */
#include "ProgramCommandFigures.h"

#include "ListStore.h"
#include "SoundServer.h"
#include "names/ApplicationId.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace ProgramCommandFigures {

namespace {

const QString BusName = QLatin1String(ApplicationId);

QString objectPath()
{
    // Turns the dotted bus name into an object path by putting a slash in front and replacing each
    // dot: "a.b.c" gives "/a/b/c".
    return QLatin1Char('/') + QString(BusName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// Lets the bench's own events run (the bus connection's among them).
void run(int ms)
{
    // Polls in 5 ms slices until the deadline, so the bus connection's replies are handled while
    // waiting instead of the thread sleeping.
    const qint64 until = benchNanoseconds() + qint64(ms) * 1000000;
    while (benchNanoseconds() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}

Figures measure(const SoundServer &server, const QString &program, const QString &silentFile, const QString &toneFile,
                int runs)
{
    Figures out;
    QTemporaryDir home;
    PrivateBus bus;
    MonitorRecorder recorder(server, 5);
    // Any failure in setting up returns Figures with ok still false.
    if (!home.isValid() || bus.address().isEmpty() || !recorder.ok())
        return out;

    // In list order: silent, tone, silent, tone... A Next goes from a silent
    // section to its tone, the Next after it to the next silent one, and a
    // trash of that one to the tone after it.
    QStringList files;
    QDir().mkpath(home.filePath(QStringLiteral("music")));
    // Each run uses two silent/tone pairs (Next, Next, Trash, Next), so 2 * runs + 2 pairs leave
    // spare ones at the end; runs = 3 gives eight pairs, "000 silent.mp3" to "007 tone.mp3".
    for (int i = 0; i < 2 * runs + 2; ++i) {
        const QString silent = home.filePath(QStringLiteral("music/%1 silent.mp3").arg(i, 3, 10, QLatin1Char('0')));
        const QString tone = home.filePath(QStringLiteral("music/%1 tone.mp3").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(silentFile, silent) || !QFile::copy(toneFile, tone))
            return out;
        files << silent << tone;
    }
    {
        // Scoped so the store is closed before the program starts and opens the same file under
        // XDG_DATA_HOME.
        ListStore lists(home.filePath(QStringLiteral("data/tessaloop/lists.sqlite")));
        if (!lists.open() || !lists.writeAll(ListStore::Which::Files, files)
            || !lists.writeAll(ListStore::Which::Folders, {}))
            return out;
    }
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    {
        QSettings settings(home.filePath(QStringLiteral("config/Halvergate.ini")), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Tessaloop"));
        settings.setValue(QStringLiteral("Option1"), QStringLiteral("0"));
        settings.setValue(QStringLiteral("Option2"), QStringLiteral("1"));
        settings.setValue(QStringLiteral("Text1"), QStringLiteral("30"));
        settings.setValue(QStringLiteral("SkipSilentStarts"), QStringLiteral("0"));
        settings.endGroup();
        settings.sync();
    }

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("PULSE_SERVER"), server.address());
    // Removed so a value set in the bench's own environment does not reach the program.
    env.remove(QStringLiteral("TESSALOOP_AUDIO_SINK"));
    app.setProcessEnvironment(env);
    app.setProgram(program);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start();
    if (!app.waitForStarted(10000))
        return out;

    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("bench-commands"));
    const auto call = [&](const char *method) {
        connection.asyncCall(QDBusMessage::createMethodCall(
            BusName, objectPath(), QStringLiteral("io.github.tessaloop.Tessaloop.Remote"), QLatin1String(method)));
    };
    const auto timed = [&](Samples &into, const char *method) {
        recorder.waitQuiet(300);
        const qint64 t0 = benchNanoseconds();
        call(method);
        // Gives up after five seconds without adding a sample, so a call never heard only leaves
        // that run out.
        const qint64 until = t0 + 5000000000LL;
        while (benchNanoseconds() < until) {
            const qint64 at = recorder.firstOnsetAfter(t0, 0);
            if (at >= 0) {
                into.add((at - t0) / 1e6);
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    };
    // Up to 200 checks 50 ms apart, about ten seconds, for the program to take its name on the
    // private bus.
    for (int i = 0; i < 200 && !connection.interface()->isServiceRegistered(BusName).value(); ++i)
        run(50);
    if (connection.interface()->isServiceRegistered(BusName).value()) {
        // Start-up's rebuild settles; the first silent section starts.
        run(1500);
        call("StartStop");
        for (int r = 0; r < runs; ++r) {
            run(1000);
            timed(out.next, "Next");
            run(600);
            call("Next");
            // The silent section was started by a command: the trash takes it.
            run(1000);
            timed(out.trash, "Trash");
            run(600);
            call("Next");
        }
        call("StartStop");
        run(300);
        // ok needs at least one heard Next and one heard Trash.
        out.ok = !out.next.empty() && !out.trash.empty();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-commands"));
    // Asked to stop first, and killed only if it has not finished within ten seconds.
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    return out;
}

}
