#include "PresenceCheck.h"

#include <QSemaphore>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// Start-up asks which stored files are still there without letting a share
// that stops answering hold the window.
class TestPresenceCheck : public QObject
{
    Q_OBJECT

private slots:
    void goneEntriesGoAndTheRestStayInOrder()
    {
        const PathTable entries(QStringList{QStringLiteral("a"), QStringLiteral("gone"), QStringLiteral("b"),
                                            QStringLiteral("gone"), QStringLiteral("c")});
        const QList<qsizetype> gone =
            goneEntries(entries, [](const QString &e) { return e != QLatin1String("gone"); }, 5000ms);
        QCOMPARE(gone, (QList<qsizetype>{1, 3}));
    }

    // A check that hangs: the answer comes at the limit, entries answered
    // as gone before it are dropped, everything not answered is kept. The
    // check is still hanging when the answer comes, so nothing waited for it.
    void aHangingCheckIsWaitedForOnlyToTheLimit()
    {
        auto release = std::make_shared<QSemaphore>();
        auto hangEnded = std::make_shared<std::atomic<bool>>(false);
        const PathTable entries(QStringList{QStringLiteral("gone"), QStringLiteral("stalled"),
                                            QStringLiteral("gone"), QStringLiteral("after")});
        const QList<qsizetype> gone = goneEntries(
            entries,
            [release, hangEnded](const QString &e) {
                if (e == QLatin1String("stalled")) {
                    // Hangs until the test lets it go; a wait without any
                    // limit ends it after half a minute and fails below.
                    release->tryAcquire(1, 30000);
                    hangEnded->store(true);
                }
                return e != QLatin1String("gone");
            },
            300ms);
        const bool answeredWhileHanging = !hangEnded->load();
        release->release();
        QVERIFY(answeredWhileHanging);
        // Only the first "gone" answered before the limit; the second never counts.
        QCOMPARE(gone, QList<qsizetype>{0});
    }

    void nothingStoredAsksNothing()
    {
        bool asked = false;
        QVERIFY(goneEntries(PathTable(), [&](const QString &) { return asked = true; }, 100ms).isEmpty());
        QVERIFY(!asked);
    }
};

QTEST_GUILESS_MAIN(TestPresenceCheck)
#include "test_presencecheck.moc"
