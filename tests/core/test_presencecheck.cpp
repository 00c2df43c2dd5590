#include "PresenceCheck.h"

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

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
    // as gone before it are dropped, everything not answered is kept.
    void aHangingCheckIsWaitedForOnlyToTheLimit()
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        const PathTable entries(QStringList{QStringLiteral("gone"), QStringLiteral("stalled"),
                                            QStringLiteral("gone"), QStringLiteral("after")});
        QElapsedTimer clock;
        clock.start();
        const QList<qsizetype> gone = goneEntries(
            entries,
            [release](const QString &e) {
                if (e == QLatin1String("stalled")) {
                    while (!release->load())
                        std::this_thread::sleep_for(5ms);
                }
                return e != QLatin1String("gone");
            },
            300ms);
        const qint64 waited = clock.elapsed();
        release->store(true);
        // Only the first "gone" answered before the limit; the second never counts.
        QCOMPARE(gone, QList<qsizetype>{0});
        // Generous: only a wait without any limit fails this.
        QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));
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
