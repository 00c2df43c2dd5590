#include "CommandLinePaths.h"
#include "RemoteService.h"
#include "RunningCopy.h"
#include "support/BusTestCase.h"
#include "support/FakeBusHost.h"
#include "support/PostedEvents.h"

#include <QDBusConnectionInterface>
#include <QtTest>
#include <future>
#include <memory>

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(RunningCopy::Outcome)

// The commands a later start hands to the running copy: the service against
// a stand-in window, and the client a later start uses, both on a bus of the
// test's own.
class TestRemote : public BusTestCase
{
    Q_OBJECT

    using Served = ServedOnFakeHost<RemoteService>;

    std::unique_ptr<Served> serve()
    {
        auto s = std::make_unique<Served>();
        if (!s->start(connectAs(QStringLiteral("remote%1").arg(nextCopy()))))
            return nullptr;
        return s;
    }

    // The client blocks until the answer comes; the service answers from
    // this thread's event loop meanwhile.
    template<class T> static bool ready(std::future<T> &f)
    {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    template<class Call> RunningCopy::Answer fromLaterStart(Call call)
    {
        std::future<RunningCopy::Answer> answer = std::async(std::launch::async, call);
        if (!QTest::qWaitFor([&] { return ready(answer); }, 20000))
            return {RunningCopy::Outcome::Failed, QStringLiteral("no answer")};
        return answer.get();
    }

    QString owner(const QString &name)
    {
        BusClient client(busAddress(), QStringLiteral("owner-check"));
        return client.connection().interface()->serviceOwner(name).value();
    }

private slots:
    void init()
    {
        // The client takes the session bus from the environment, once.
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toUtf8());
    }

    void namesFollowTheApplicationId()
    {
        QCOMPARE(RemoteService::busName(), QStringLiteral("io.github.tessaloop.Tessaloop"));
        QCOMPARE(RemoteService::objectPath(), QStringLiteral("/io/github/tessaloop/Tessaloop"));
        QCOMPARE(RemoteService::interfaceName(), QStringLiteral("io.github.tessaloop.Tessaloop.Remote"));
        QCOMPARE(RemoteService::busyError(), QStringLiteral("io.github.tessaloop.Tessaloop.Error.Busy"));
    }

    // The first copy holds the name; a second one waits in line and takes
    // it when the first ends, so there is always a running copy to reach.
    void aSecondCopyWaitsForTheName()
    {
        auto first = serve();
        QVERIFY(first);
        auto second = serve();
        QVERIFY(second);
        const QString firstOwner = owner(RemoteService::busName());
        QVERIFY(!firstOwner.isEmpty());
        QCOMPARE(firstOwner, QDBusConnection(first->connection).baseService());
        first.reset();
        QTRY_COMPARE(owner(RemoteService::busName()), QDBusConnection(second->connection).baseService());
    }

    void commandsRunAsTheButtons_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("call");
        using C = Command;
        QTest::newRow("start-stop") << C::StartStop << "StartStop";
        QTest::newRow("pause-resume") << C::PauseResume << "PauseResume";
        QTest::newRow("previous") << C::Previous << "Previous";
        QTest::newRow("next") << C::Next << "Next";
        QTest::newRow("trash") << C::Trash << "Trash";
        QTest::newRow("keep") << C::Keep << "Keep";
        QTest::newRow("restore") << C::Restore << "Restore";
    }
    void commandsRunAsTheButtons()
    {
        QFETCH(Command, command);
        QFETCH(QString, call);
        auto s = serve();
        QVERIFY(s);
        const RunningCopy::Answer answer = fromLaterStart([command] { return RunningCopy::send(command); });
        QCOMPARE(answer.outcome, RunningCopy::Outcome::Taken);
        QTRY_COMPARE(s->host.calls, QStringList{call});
        QVERIFY(RunningCopy::complaint(answer, QStringLiteral("--next")).isEmpty());
    }

    // A command that opens a box keeps the user; the later start has its
    // answer and has ended before that.
    void theAnswerComesBeforeTheCommandRuns()
    {
        auto s = serve();
        QVERIFY(s);
        std::future<RunningCopy::Answer> answer;
        bool ran = false;
        bool answeredMeanwhile = false;
        // The command holds the user until the answer is there; one sent
        // only after the command never comes, and the later start gives up.
        s->host.duringNext = [&] {
            ran = true;
            answeredMeanwhile = QTest::qWaitFor([&] { return ready(answer); }, 20000);
        };
        answer = std::async(std::launch::async, [] { return RunningCopy::send(Command::Next); });
        QTRY_VERIFY(ran);
        QVERIFY(answeredMeanwhile);
        QCOMPARE(answer.get().outcome, RunningCopy::Outcome::Taken);
    }

    void aBusyCopyTakesNothing()
    {
        auto s = serve();
        QVERIFY(s);
        s->host.accepts = false;
        const RunningCopy::Answer answer =
            fromLaterStart([] { return RunningCopy::send(Command::StartStop); });
        QCOMPARE(answer.outcome, RunningCopy::Outcome::Busy);
        const QString line = RunningCopy::complaint(answer, QStringLiteral("--start-stop"));
        QCOMPARE(line, QStringLiteral("tessaloop: the running copy did not take --start-stop: a message or a dialog "
                                      "is open there."));
        // Whatever the call left for the event loop has run by now.
        QVERIFY(passPostedEvents());
        QVERIFY(s->host.calls.isEmpty());

        // Paths are not taken either, but the window comes forward to show why.
        const RunningCopy::Answer open = fromLaterStart(
            [] { return RunningCopy::open({"a.mp3"}, "/work", QStringLiteral("token-1")); });
        QCOMPARE(open.outcome, RunningCopy::Outcome::Busy);
        QCOMPARE(s->host.calls, QStringList{"raisetoken-1"});
    }

    void withoutACopyNobodyAnswers()
    {
        QTRY_VERIFY(owner(RemoteService::busName()).isEmpty());
        const RunningCopy::Answer answer =
            fromLaterStart([] { return RunningCopy::send(Command::Next); });
        QCOMPARE(answer.outcome, RunningCopy::Outcome::NoCopy);
        QCOMPARE(RunningCopy::complaint(answer, QStringLiteral("--next")),
                 QStringLiteral("tessaloop: no copy of Tessaloop is running to take --next."));
        const RunningCopy::Answer open =
            fromLaterStart([] { return RunningCopy::open({"a.mp3"}, "/work", QString()); });
        QCOMPARE(open.outcome, RunningCopy::Outcome::NoCopy);
    }

    // Paths travel byte for byte, also a name that is no UTF-8, with the
    // later start's working folder; the window comes forward with the
    // desktop's token.
    void pathsReachTheRunningCopyAsGiven()
    {
        auto s = serve();
        QVERIFY(s);
        const QList<QByteArray> paths{"a.mp3", "/music/caf\xe9.mp3", "file:///m/b%20c.mp3", ""};
        const RunningCopy::Answer answer =
            fromLaterStart([&] { return RunningCopy::open(paths, "/home/\xffu/work", QStringLiteral("tok")); });
        QCOMPARE(answer.outcome, RunningCopy::Outcome::Taken);
        QTRY_COMPARE(s->host.calls, (QStringList{"raisetok", "open"}));
        QCOMPARE(s->host.opened, paths);
        QCOMPARE(s->host.openedIn, QByteArray("/home/\xffu/work"));
    }

    // What a later start does, by what it was given.
    void handOver_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("exitCode"); // -1: goes on to make its own window
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("bare, running") << QList<QByteArray>{"tessaloop"} << true << -1 << QStringList{};
        QTest::newRow("paths, running") << QList<QByteArray>{"tessaloop", "a.mp3"} << true << 0
                                        << QStringList{"raise", "open"};
        QTest::newRow("paths, none running") << QList<QByteArray>{"tessaloop", "a.mp3"} << false << -1
                                             << QStringList{};
        QTest::newRow("command, running") << QList<QByteArray>{"tessaloop", "--pause-resume"} << true << 0
                                          << QStringList{"PauseResume"};
        QTest::newRow("command, none running") << QList<QByteArray>{"tessaloop", "--next"} << false << 1
                                               << QStringList{};
    }
    void handOver()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(bool, running);
        QFETCH(int, exitCode);
        QFETCH(QStringList, calls);
        std::unique_ptr<Served> s;
        if (running) {
            s = serve();
            QVERIFY(s);
        }
        qunsetenv("XDG_ACTIVATION_TOKEN");
        const ProgramArguments given = ProgramArguments::parse(arguments);
        std::future<std::optional<int>> ended =
            std::async(std::launch::async, [given] { return RunningCopy::handOver(given); });
        QVERIFY(QTest::qWaitFor([&] { return ready(ended); }, 20000));
        QCOMPARE(ended.get().value_or(-1), exitCode);
        if (s) {
            QTRY_COMPARE(s->host.calls, calls);
            if (calls.contains(QStringLiteral("open")))
                QCOMPARE(s->host.openedIn, CommandLinePaths::workingFolder());
        }
    }
};

QTEST_GUILESS_MAIN(TestRemote)
#include "test_remote.moc"
