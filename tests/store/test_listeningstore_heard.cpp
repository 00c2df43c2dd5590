// The round in the listening store: each file heard is one durable change,
// there after a kill of the process, and a new round begins in one change;
// the log is emptied off the writer's thread.

#include "ListeningStore.h"
#include "WalCheckpoints.h"
#include "support/TestHome.h"

#include <QtTest>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sqlite3.h>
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

    // Commits past the size leave the log to the checkpoint's own connection:
    // the writer's commits make none, yet the log starts again from its
    // beginning once the checkpoint is through.
    void theLogIsEmptiedOnAThreadOfItsOwn()
    {
        TestHome home;
        const QString path = home.path() + QStringLiteral("/log.sqlite");
        sqlite3 *writer = nullptr;
        const int opened = sqlite3_open(path.toUtf8().constData(), &writer);
        const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(writer, &sqlite3_close);
        QCOMPARE(opened, SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer,
                              "PRAGMA page_size=1024; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                              "CREATE TABLE t (hash INTEGER PRIMARY KEY) WITHOUT ROWID",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        int inserted = 0;
        {
            // The writer's log is read from the commits' own count: asking
            // SQLite for it from the writer would checkpoint there too.
            // Writes stop at the commit that makes the checkpoint due, so
            // that it finds the whole log to copy.
            WalCheckpoints checkpoints(writer, path, 20);
            for (; checkpoints.logPages() < 20; ++inserted) {
                QVERIFY(inserted < 100);
                QCOMPARE(sqlite3_exec(writer,
                                      qPrintable(QStringLiteral("INSERT INTO t VALUES (%1)").arg(inserted * 7919)),
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
            }
            QTRY_VERIFY(checkpoints.made() >= 1);
            const int before = checkpoints.logPages();
            QVERIFY2(before >= 20, qPrintable(QString::number(before)));
            QCOMPARE(sqlite3_exec(writer, "INSERT INTO t VALUES (-1)", nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY2(checkpoints.logPages() < before, qPrintable(QString::number(checkpoints.logPages())));
        }
        // Nothing was lost on the way.
        int rows = 0;
        sqlite3_exec(
            writer, "SELECT count(*) FROM t",
            [](void *n, int, char **v, char **) {
                *static_cast<int *>(n) = atoi(v[0]);
                return 0;
            },
            &rows, nullptr);
        QCOMPARE(rows, inserted + 1);
    }
};

QTEST_GUILESS_MAIN(TestListeningStoreHeard)
#include "test_listeningstore_heard.moc"
