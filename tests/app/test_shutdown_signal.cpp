#include "support/StoredLists.h"
#include "settings/SettingsStore.h"
#include "support/DacOverrideOff.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <linux/capability.h>
#include <sys/prctl.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Starts the real program and waits until the window system shows at least
// that many of its windows captioned "Tessaloop" (other tests may show
// windows of the same name meanwhile, so they are told apart by process).
bool startAndWaitForWindows(QProcess &program, int windows)
{
    const QString exe = qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tessaloop");
    if (!QFile::exists(exe))
        return false;
    program.start(exe, {});
    if (!program.waitForStarted(10000))
        return false;
    for (int i = 0; i < 200; ++i) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(program.processId()), QStringLiteral("--name"),
                      QStringLiteral("^Tessaloop$")});
        search.waitForFinished(5000);
        const QByteArray found = search.readAllStandardOutput().trimmed();
        if (search.exitCode() == 0 && !found.isEmpty() && found.split('\n').size() >= windows)
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Sends the signal and waits for the end. Nothing here may wait on a box, so
// a program still running after the wait is held by one. How long it took is
// printed, not judged: a loaded test machine says nothing about the program.
bool endsBySignal(QProcess &program, int signalNumber)
{
    QElapsedTimer clock;
    clock.start();
    // A pid of 0 would signal this whole process group.
    if (program.processId() <= 0 || ::kill(static_cast<pid_t>(program.processId()), signalNumber) != 0)
        return false;
    const bool ended = program.waitForFinished(10000);
    qInfo("the program ended %lld ms after the signal", static_cast<long long>(clock.elapsed()));
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    return ended && program.exitStatus() == QProcess::NormalExit;
}

}

// The real program, closed by a signal, saves its lists and never waits on
// anyone.
class TestShutdownSignal : public QObject
{
    Q_OBJECT

private slots:
    void signalRunsTheShutdown_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalRunsTheShutdown()
    {
        QFETCH(int, signalNumber);
        TestHome home;
        const QString kept = home.makeDir(QStringLiteral("m")) + QStringLiteral("/kept.mp3");
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString sep = QStringLiteral("||MySeparator12||");
        {
            SettingsStore s;
            s.save(QStringLiteral("Files"), kept + sep + home.path() + QStringLiteral("/m/gone.mp3") + sep);
            s.save(QStringLiteral("ListView3"), QStringLiteral("/a/;/b/;"));
            QVERIFY(s.sync());
        }

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY2(startAndWaitForWindows(program, 1), "the window did not appear");
        QVERIFY(endsBySignal(program, signalNumber));
        QCOMPARE(program.exitCode(), 0);

        // The lists moved from the settings file to the list store; the
        // missing file was dropped at start-up. The file alone holds them:
        // the close emptied the log into it.
        QCOMPARE(QFileInfo(ListStore::defaultPath() + QStringLiteral("-wal")).size(), 0);
        QCOMPARE(storedList(ListStore::Which::Files), QStringList{kept});
        QCOMPARE(storedList(ListStore::Which::Folders), (QStringList{QStringLiteral("/a/"), QStringLiteral("/b/")}));
        SettingsStore after;
        QVERIFY(!after.contains(QStringLiteral("Files")));
        QVERIFY(!after.contains(QStringLiteral("ListView3")));
    }

    // The file of the first report: the program tells where it kept it, and
    // a signal while that box is open still ends it.
    void unreadableSettingsAndASignal()
    {
        TestHome home;
        const QByteArray broken("[Tessaloop]\nText1=5\nFiles=\nthis line is not a setting\n\xff\xfe");
        QFile f(home.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        f.close();

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY2(startAndWaitForWindows(program, 2), "the window and the box about the settings did not appear");
        QVERIFY2(endsBySignal(program, SIGTERM), "the program waited");

        const QStringList aside = QDir(home.configHome()).entryList({QStringLiteral("Halvergate.ini.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(home.configHome() + QLatin1Char('/') + aside.first()), broken);
        // Nothing of the kept file came back, and reading the defaults wrote
        // none of them.
        SettingsStore after;
        QCOMPARE(after.get(QStringLiteral("Text1"), QStringLiteral("<absent>")), QStringLiteral("<absent>"));
        QVERIFY(!after.contains(QStringLiteral("Files")));
        QCOMPARE(storedList(ListStore::Which::Files), QStringList());
    }

    // Settings the user cannot write: told once at start, and the shutdown by
    // signal reports on standard error instead of waiting on a box.
    void unwritableSettingsAndASignal()
    {
        TestHome home;
        const QString kept = home.makeDir(QStringLiteral("m")) + QStringLiteral("/kept.mp3");
        QFile song(kept);
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.close();
        {
            SettingsStore s;
            s.save(QStringLiteral("Files"), kept + QStringLiteral("||MySeparator12||"));
            QVERIFY(s.sync());
        }
        const QByteArray before = readFile(home.settingsFile());
        ModeChange fileMode(home.settingsFile(), 0444);
        ModeChange folderMode(home.configHome(), 0555);

        QProcess program;
        // The program runs without root's power to write anywhere: dropped
        // from the bounding set, so the executable cannot gain it back.
        program.setChildProcessModifier([] {
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        });
        QVERIFY2(startAndWaitForWindows(program, 2), "the window and the box about saving did not appear");
        QVERIFY2(endsBySignal(program, SIGTERM), "the program waited");
        QCOMPARE(program.exitCode(), 0);

        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        const QString reason = QStringLiteral("the file %1 is read-only").arg(home.settingsFile());
        QVERIFY2(errors.contains(reason + QStringLiteral(" in Quenbrook2021/08/31.Form1.Form_QueryUnload at line 116")),
                 qPrintable(errors));
        // The lists live in the list store, which could be written: the
        // folder list's step has nothing to report.
        QVERIFY2(!errors.contains(QStringLiteral("at line 126")), qPrintable(errors));
        QCOMPARE(storedList(ListStore::Which::Files), QStringList{kept});
        // Nothing was written: the program really lacked the right to.
        QCOMPARE(readFile(home.settingsFile()), before);
    }
};

QTEST_GUILESS_MAIN(TestShutdownSignal)
#include "test_shutdown_signal.moc"
