// The real program in random order: a round that the program's end cuts in
// two goes on at the next start, whether the program was closed or killed,
// and no file comes twice within it.

#include "ListeningStore.h"
#include "PathHash.h"
#include "settings/ListFormats.h"
#include "settings/SettingsStore.h"
#include "support/BusClient.h"
#include "support/PrivateBus.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <csignal>

namespace {

const QString Name = QStringLiteral("org.mpris.MediaPlayer2.tessaloop");

// The program on the test's bus, telling every section it starts on
// standard error, which the test reads.
struct Running
{
    QProcess program;
    QByteArray errors;
    QStringList heard;

    bool start(const QString &busAddress)
    {
        const QString exe = qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tessaloop");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessaloop.sections.debug=true"));
        program.setProcessEnvironment(env);
        program.start(exe, {});
        return program.waitForStarted(10000);
    }

    // The sections started so far, by file.
    int sections()
    {
        errors += program.readAllStandardError();
        static const QRegularExpression line(QStringLiteral("^tessaloop.sections: heard (.+) from [0-9.]+ s;"),
                                             QRegularExpression::MultilineOption);
        heard.clear();
        for (auto m = line.globalMatch(QString::fromUtf8(errors)); m.hasNext();)
            heard << m.next().captured(1);
        return int(heard.size());
    }

    bool end(int signalNumber)
    {
        if (program.processId() <= 0 || ::kill(pid_t(program.processId()), signalNumber) != 0)
            return false;
        const bool ended = program.waitForFinished(10000);
        sections();
        return ended;
    }
};

// The files of the store's round, by path.
QSet<QString> storedRound(const QStringList &files)
{
    ListeningStore store;
    if (!store.open())
        return {QStringLiteral("<cannot be opened>")};
    const std::vector<quint64> heard = store.heard();
    QSet<QString> out;
    for (const QString &f : files) {
        if (std::find(heard.begin(), heard.end(), pathHash(f)) != heard.end())
            out.insert(f);
    }
    return out;
}

}

class TestRoundRestart : public QObject
{
    Q_OBJECT

private slots:
    void theRoundGoesOnAtTheNextStart_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("closed (SIGTERM)") << int(SIGTERM);
        QTest::newRow("killed (SIGKILL)") << int(SIGKILL);
    }

    void theRoundGoesOnAtTheNextStart()
    {
        QFETCH(int, signalNumber);
        QVERIFY2(!qEnvironmentVariableIsEmpty("TESSALOOP_AUDIO_SINK"), "tests play to a fake sink");
        TestHome home;
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        const QString dir = home.makeDir(QStringLiteral("music"));
        QStringList files;
        for (int i = 1; i <= 6; ++i) {
            files << dir + QStringLiteral("/song%1.mp3").arg(i);
            QVERIFY(ToneFiles::makeMp3(files.last(), 3.0, 300 + 100 * i));
        }
        {
            SettingsStore s;
            s.save(QStringLiteral("Files"), ListFormats::fileListText(files));
            s.save(QStringLiteral("Option1"), QStringLiteral("1"));
            s.save(QStringLiteral("Option2"), QStringLiteral("0"));
            s.save(QStringLiteral("Text1"), QStringLiteral("1"));
            QVERIFY(s.sync());
        }
        BusClient client(bus.address(), QStringLiteral("watcher"));

        // The first run hears three files and ends.
        QSet<QString> firstRun;
        QStringList firstRunNames;
        {
            Running run;
            QVERIFY(run.start(bus.address()));
            QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(Name), 20000);
            client.call(Name, QLatin1String(BusClient::Player), QStringLiteral("Play"));
            QTRY_VERIFY_WITH_TIMEOUT(run.sections() >= 3, 30000);
            QVERIFY(run.end(signalNumber));
            firstRun = QSet<QString>(run.heard.begin(), run.heard.end());
            firstRunNames = QStringList(run.heard).replaceInStrings(dir + '/', QString());
            QCOMPARE(firstRun.size(), int(run.heard.size()));
        }
        // What the store kept: every section told, and at most the one that
        // was starting when the program was killed.
        const QSet<QString> kept = storedRound(files);
        QVERIFY(kept.contains(firstRun));
        QVERIFY2(kept.size() - firstRun.size() <= 1, qPrintable(QStringList(kept.values()).join(' ')));
        QTRY_VERIFY_WITH_TIMEOUT(!client.nameHasOwner(Name), 10000);

        // The next run plays the rest of the round first, then a new round
        // that does not begin with the file the last one ended on.
        Running next;
        QVERIFY(next.start(bus.address()));
        QTRY_VERIFY_WITH_TIMEOUT(client.nameHasOwner(Name), 20000);
        client.call(Name, QLatin1String(BusClient::Player), QStringLiteral("Play"));
        const int rest = int(files.size() - kept.size());
        QTRY_VERIFY_WITH_TIMEOUT(next.sections() >= rest + 1, 30000);
        QVERIFY(next.end(SIGTERM));
        qInfo("first run heard %s; the store kept %lld; the next run heard %s", qPrintable(firstRunNames.join(' ')),
              static_cast<long long>(kept.size()),
              qPrintable(QStringList(next.heard).replaceInStrings(dir + '/', QString()).join(' ')));
        const QStringList restOfRound = next.heard.mid(0, rest);
        QSet<QString> round = kept;
        for (const QString &f : restOfRound) {
            QVERIFY2(!round.contains(f), qPrintable(f + QStringLiteral(" twice in the round")));
            round.insert(f);
        }
        QCOMPARE(round, QSet<QString>(files.begin(), files.end()));
        QVERIFY(next.heard.at(rest) != next.heard.at(rest - 1));
        QCOMPARE(storedRound(files).size(), next.sections() - rest);
    }
};

QTEST_GUILESS_MAIN(TestRoundRestart)
#include "test_round_restart.moc"
