#include "settings/SettingsStore.h"
#include "support/TestHome.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>

// The real program, closed by a signal, still saves its lists.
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

        const QString exe = qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tessaloop");
        QVERIFY2(QFile::exists(exe), qPrintable(exe));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(exe, {});
        QVERIFY(program.waitForStarted(10000));

        // The window is up once the window system knows it by its caption and
        // process (other tests may show windows of the same name meanwhile).
        bool shown = false;
        for (int i = 0; i < 200 && !shown; ++i) {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                          QString::number(program.processId()), QStringLiteral("--name"),
                          QStringLiteral("^Tessaloop$")});
            search.waitForFinished(5000);
            shown = search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
            if (!shown)
                QTest::qWait(100);
        }
        QVERIFY2(shown, "the window did not appear");

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        SettingsStore after;
        // The missing file was dropped at start-up, so this text was written by the shutdown.
        QCOMPARE(after.get(QStringLiteral("Files")), kept + sep);
        QCOMPARE(after.get(QStringLiteral("ListView3")), QStringLiteral("/a/;/b/;"));
    }
};

QTEST_GUILESS_MAIN(TestShutdownSignal)
#include "test_shutdown_signal.moc"
