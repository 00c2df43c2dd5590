// The round in the listening store: each file heard is one durable change,
// there after a kill of the process, and a new round begins in one change.

#include "ListeningStore.h"
#include "support/TestHome.h"

#include <QtTest>
#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<quint64> sorted(std::vector<quint64> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}

class TestListeningStoreHeard : public QObject
{
    Q_OBJECT

private slots:
    void theRoundIsKeptBetweenOpenings()
    {
        TestHome home;
        const QString path = home.path() + QStringLiteral("/data/tessaloop/listening.sqlite");
        // Hashes above 2^63 are stored as negative integers and come back whole.
        const quint64 high = Q_UINT64_C(0xF000000000000001);
        {
            ListeningStore store(path);
            QVERIFY2(store.open(), qPrintable(store.error()));
            QVERIFY(store.heard().empty());
            QVERIFY(!store.roundLast());
            QVERIFY(store.addHeard(7));
            QVERIFY(store.addHeard(high));
            QVERIFY(store.addHeard(7)); // heard twice is heard once
            QVERIFY(store.addHeard(3, true));
        }
        ListeningStore again(path);
        QVERIFY(again.open());
        QCOMPARE(sorted(again.heard()), (std::vector<quint64>{3, 7, high}));
        QCOMPARE(again.roundLast(), std::optional<quint64>(3));

        // The next round begins with one file; the last of the old one goes.
        QVERIFY(again.beginRound(9));
        QCOMPARE(again.heard(), std::vector<quint64>{9});
        QVERIFY(!again.roundLast());
        // A round of one file is complete as it begins.
        QVERIFY(again.beginRound(5, true));
        QCOMPARE(again.heard(), std::vector<quint64>{5});
        QCOMPARE(again.roundLast(), std::optional<quint64>(5));
        QVERIFY(again.clearHeard());
        QVERIFY(again.heard().empty());
        QVERIFY(!again.roundLast());
    }

    // Every write is on its way to the disk when the call returns: a process
    // killed right after loses none of them.
    void aKilledProcessLosesNothingWritten()
    {
        TestHome home;
        const QString path = home.path() + QStringLiteral("/data/tessaloop/listening.sqlite");
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(ready[0]);
            ListeningStore store(path);
            bool ok = store.open();
            for (quint64 h = 1; h <= 100; ++h)
                ok = store.addHeard(h, h == 100) && ok;
            const char answer = ok ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(answer, 'y');

        ListeningStore after(path);
        QVERIFY(after.open());
        QCOMPARE(after.heard().size(), size_t(100));
        QCOMPARE(after.roundLast(), std::optional<quint64>(100));
    }
};

QTEST_GUILESS_MAIN(TestListeningStoreHeard)
#include "test_listeningstore_heard.moc"
