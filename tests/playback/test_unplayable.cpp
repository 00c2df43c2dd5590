// A file the player cannot play counts as a section that ended at once: the
// run moves on by the usual choice, shows nothing for it, and when every
// file of the play list failed in a row it stops with one message.

#include "SequencerRig.h"

#include <QtTest>

Q_DECLARE_METATYPE(PlayMode)

class TestUnplayable : public QObject
{
    Q_OBJECT

private:
    static void breakFiles(SequencerRig &rig, const QList<int> &positions)
    {
        for (int p : positions)
            rig.player.unplayable.insert(rig.path(p));
    }

private slots:
    void theRunMovesOnPastBrokenFiles_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("loaded at once") << false;
        QTest::newRow("loaded in the background") << true;
    }

    void theRunMovesOnPastBrokenFiles()
    {
        QFETCH(bool, inBackground);
        SequencerRig rig(5);
        breakFiles(rig, {2, 3});
        rig.player.loadsInBackground = inBackground;
        int stops = 0;
        rig.sequencer.setRunStoppedHandler([&] { ++stops; });

        rig.sequencer.PlayTheFile(false, false);
        rig.player.finishLoad();
        QCOMPARE(rig.host.marked, QStringList{rig.path(1)});

        // The section ends: the two broken files are tried in order and the
        // fourth plays; nothing is shown for the broken ones.
        rig.player.endStream();
        while (rig.player.isLoading())
            rig.player.finishLoad();
        QCOMPARE(rig.player.loads, (QStringList{rig.path(1), rig.path(2), rig.path(3), rig.path(4)}));
        QCOMPARE(rig.host.marked, (QStringList{rig.path(1), rig.path(4)}));
        QCOMPARE(rig.playList.current(), 4);
        QCOMPARE(rig.player.State(), int(Player::Playing));
        QVERIFY(rig.sequencer.isRunning());
        QVERIFY(rig.boxes.shown.isEmpty());
        QCOMPARE(stops, 0);
    }

    void everyFileFailingStopsTheRunOnce_data()
    {
        QTest::addColumn<PlayMode>("mode");
        QTest::addColumn<QStringList>("names"); // the play list, by file name
        QTest::addColumn<QList<double>>("draws");
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<int>("tried"); // distinct files loaded

        const QList<double> none{0.0};
        QTest::newRow("in order") << PlayMode::InOrder << QStringList{"a", "b", "c"} << none << false << 3;
        QTest::newRow("in order, in the background")
            << PlayMode::InOrder << QStringList{"a", "b", "c"} << none << true << 3;
        QTest::newRow("a file listed twice") << PlayMode::InOrder << QStringList{"a", "b", "a"} << none << false << 2;
        // Random draws that come back to failed files before the last one.
        QTest::newRow("random") << PlayMode::Random << QStringList{"a", "b", "c", "d"}
                                << QList<double>{0.3, 0.1, 0.3, 0.6, 0.1, 0.9} << false << 4;
        QTest::newRow("one file, random") << PlayMode::Random << QStringList{"a"} << none << false << 1;
        // The choice never leaves the current file: no other can come.
        QTest::newRow("neither option") << PlayMode::Neither << QStringList{"a", "b"} << none << false << 1;
    }

    void everyFileFailingStopsTheRunOnce()
    {
        QFETCH(PlayMode, mode);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, draws);
        QFETCH(bool, inBackground);
        QFETCH(int, tried);

        SequencerRig rig(0, draws);
        QStringList paths;
        for (const QString &n : names) {
            const QString p = rig.dir.filePath(n + QStringLiteral(".mp3"));
            QFile(p).open(QIODevice::WriteOnly);
            rig.player.unplayable.insert(p);
            paths.append(p);
        }
        rig.playList.replace(paths);
        rig.host.mode = mode;
        rig.player.loadsInBackground = inBackground;
        int runStops = 0;
        rig.sequencer.setRunStoppedHandler([&] { ++runStops; });

        rig.sequencer.PlayTheFile(false, false);
        for (int guard = 0; rig.player.isLoading() && guard < 100; ++guard)
            rig.player.finishLoad();

        QCOMPARE(rig.boxes.messages(), QStringList{QLatin1String(SectionSequencer::NothingPlayable)});
        QVERIFY(rig.boxes.errors().isEmpty());
        QVERIFY(!rig.sequencer.isRunning());
        QCOMPARE(rig.player.State(), int(Player::Stopped));
        QVERIFY(rig.host.marked.isEmpty());
        QCOMPARE(runStops, 1);
        QCOMPARE(QSet<QString>(rig.player.loads.begin(), rig.player.loads.end()).size(), tried);
        QVERIFY2(rig.player.loads.size() <= draws.size() + tried, qPrintable(rig.player.loads.join(' ')));

        // Nothing more happens by itself: no tick moves on, no box repeats.
        const qsizetype loads = rig.player.loads.size();
        for (int tick = 0; tick < 5; ++tick)
            rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.player.loads.size(), loads);
        QCOMPARE(rig.boxes.shown.size(), 1);

        // A new start tries again, and says so again once.
        rig.sequencer.PlayTheFile(false, false);
        for (int guard = 0; rig.player.isLoading() && guard < 100; ++guard)
            rig.player.finishLoad();
        QCOMPARE(rig.boxes.messages().size(), 2);
    }

    void aFileThatPlaysEndsTheFailures()
    {
        // The broken files around a good one never stop the run.
        SequencerRig rig(4);
        breakFiles(rig, {1, 3, 4});
        rig.sequencer.holdCurrentItem(false);
        for (int round = 0; round < 3; ++round) {
            rig.sequencer.PlayTheFile(false, false);
            QCOMPARE(rig.playList.current(), 2);
            QCOMPARE(rig.player.State(), int(Player::Playing));
        }
        QVERIFY(rig.boxes.shown.isEmpty());
        QCOMPARE(rig.host.marked, (QStringList{rig.path(2), rig.path(2), rig.path(2)}));
    }

};

QTEST_GUILESS_MAIN(TestUnplayable)
#include "test_unplayable.moc"
