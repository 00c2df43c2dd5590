// Random order in rounds: every file of the play list once before any file
// comes again, uniformly, over list changes and across runs (the round's
// keeper), with the draws made ahead for the prepared section too.

#include "PathHash.h"
#include "Round.h"
#include "SequencerRig.h"
#include "SystemRandomSource.h"

#include <QSet>
#include <QtTest>
#include <map>

namespace {

QStringList names(const QString &prefix, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("/music/%1%2.mp3").arg(prefix).arg(i);
    return out;
}

// A keeper that tells what was written, as the listening store is asked.
struct RecordingKeeper : MemoryRoundKeeper
{
    struct Write
    {
        quint64 hash;
        bool begins;
        bool completes;
    };
    QList<Write> writes;
    int clears = 0;

    void add(quint64 hash, bool beginsRound, bool completesRound) override
    {
        writes.append({hash, beginsRound, completesRound});
        MemoryRoundKeeper::add(hash, beginsRound, completesRound);
    }
    void clear() override
    {
        ++clears;
        MemoryRoundKeeper::clear();
    }
};

// One turn of random play as the sequencer makes it: a draw from the current
// item, then the file heard.
int turn(Round &round, PlayList &list, SystemRandomSource &random)
{
    const int drawn = round.draw([&](int n) { return random.wholeNumber(n); }, list.current());
    list.setCurrent(drawn);
    round.markHeard(drawn, list.item(drawn));
    return drawn;
}

}

class TestRounds : public QObject
{
    Q_OBJECT

private slots:
    // Many rounds in a row: no file twice in a round, and a round never
    // begins with the file the one before ended on.
    void everyFileOnceARound_data()
    {
        QTest::addColumn<int>("files");
        QTest::newRow("two files") << 2;
        QTest::newRow("seven files") << 7;
        QTest::newRow("a hundred files") << 100;
    }

    void everyFileOnceARound()
    {
        QFETCH(int, files);
        PlayList list;
        list.replace(names(QStringLiteral("song"), files));
        RecordingKeeper keeper;
        Round round(list, &keeper);
        SystemRandomSource random(7);

        int lastOfRound = 0;
        for (int r = 0; r < 30; ++r) {
            QSet<int> heard;
            for (int i = 0; i < files; ++i) {
                // A round stays complete until the next one's first file.
                QCOMPARE(round.heard(), r > 0 && i == 0 ? files : i);
                const int drawn = turn(round, list, random);
                QVERIFY2(!heard.contains(drawn), qPrintable(QStringLiteral("round %1: %2 twice").arg(r).arg(drawn)));
                if (i == 0)
                    QVERIFY(drawn != lastOfRound);
                heard.insert(drawn);
            }
            QCOMPARE(heard.size(), files);
            QVERIFY(round.isComplete());
            lastOfRound = list.current();
        }
        // One write a section; the first of a round begins it, the last
        // completes it.
        QCOMPARE(keeper.writes.size(), 30 * files);
        for (int i = 0; i < keeper.writes.size(); ++i) {
            QCOMPARE(keeper.writes[i].begins, i > 0 && i % files == 0);
            QCOMPARE(keeper.writes[i].completes, i % files == files - 1);
        }
    }

    // Right after start-up the current item is item 1, not heard: the first
    // draw leaves it out while another file is left, as ever.
    void theFirstDrawLeavesOutTheCurrentItem()
    {
        PlayList list;
        list.replace(names(QStringLiteral("song"), 3));
        Round round(list);
        // Draws of 1 are refused until another number comes.
        QList<int> numbers{1, 1, 3};
        const auto next = [&](int) { return numbers.takeFirst(); };
        QCOMPARE(round.draw(next, 1), 3);
        QVERIFY(numbers.isEmpty());

        // With every other file heard, the current item is the one left.
        round.markHeard(2, list.item(2));
        round.markHeard(3, list.item(3));
        QCOMPARE(round.draw([](int) { return 1; }, 1), 1);
    }

    void aFileListedTwiceIsOneFile()
    {
        PlayList list;
        list.replace({"/m/a.mp3", "/m/b.mp3", "/m/a.mp3", "/m/c.mp3", "/m/b.mp3"});
        Round round(list);
        QCOMPARE(round.files(), 3);
        // Heard through its second entry, it counts for both.
        round.markHeard(3, QStringLiteral("/m/a.mp3"));
        QVERIFY(round.isHeard(1));
        QVERIFY(round.isHeard(3));
        QCOMPARE(round.heard(), 1);
        SystemRandomSource random(3);
        QSet<QString> drawn;
        for (int i = 0; i < 2; ++i)
            drawn.insert(list.item(turn(round, list, random)));
        QCOMPARE(drawn, (QSet<QString>{"/m/b.mp3", "/m/c.mp3"}));
        QVERIFY(round.isComplete());
    }

    // The play list changes in the middle of a round: what was heard stays
    // heard wherever it now stands, added files join unheard, removed ones
    // leave the count.
    void listChangesMidRound_data()
    {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("heard");
        QTest::addColumn<QStringList>("stillToCome");

        // Before: a1..a4, of which a1 and a3 were heard.
        QTest::newRow("files added") << QStringList{"a1", "a2", "a3", "a4", "b1", "b2"} << 6 << 2
                                     << QStringList{"a2", "a4", "b1", "b2"};
        QTest::newRow("a heard file removed") << QStringList{"a2", "a3", "a4"} << 3 << 1 << QStringList{"a2", "a4"};
        QTest::newRow("an unheard file removed") << QStringList{"a1", "a3", "a4"} << 3 << 2 << QStringList{"a4"};
        QTest::newRow("rebuilt in another order")
            << QStringList{"a4", "a3", "a2", "a1"} << 4 << 2 << QStringList{"a2", "a4"};
        QTest::newRow("every file heard left") << QStringList{"a2", "a4"} << 2 << 0 << QStringList{"a2", "a4"};
    }

    void listChangesMidRound()
    {
        QFETCH(QStringList, after);
        QFETCH(int, files);
        QFETCH(int, heard);
        QFETCH(QStringList, stillToCome);

        const auto paths = [](const QStringList &short_) {
            QStringList out;
            for (const QString &s : short_)
                out << QStringLiteral("/m/%1.mp3").arg(s);
            return out;
        };
        PlayList list;
        list.replace(paths({"a1", "a2", "a3", "a4"}));
        Round round(list);
        round.markHeard(1, list.item(1));
        round.markHeard(3, list.item(3));
        const quint64 before = round.version();

        list.replace(paths(after));
        QVERIFY(round.version() != before);
        QCOMPARE(round.files(), files);
        QCOMPARE(round.heard(), heard);
        SystemRandomSource random(11);
        QStringList came;
        for (int i = 0; i < stillToCome.size(); ++i)
            came << list.item(turn(round, list, random));
        came.sort();
        QCOMPARE(came, paths(stillToCome));
        QVERIFY(round.isComplete());
    }

    // A file taken out by itself (the trash command) leaves the round at once.
    void aFileRemovedInPlaceLeavesTheRound()
    {
        PlayList list;
        list.replace(names(QStringLiteral("s"), 3));
        Round round(list);
        round.markHeard(1, list.item(1));
        list.removeAll(list.item(2));
        QCOMPARE(round.files(), 2);
        QCOMPARE(round.heard(), 1);
        QCOMPARE(round.draw([](int) { return 1; }, 1), 2);
        QCOMPARE(list.item(2), QStringLiteral("/music/s3.mp3"));
    }

    // The keeper is the round between runs: a new Round on it (the next
    // start) goes on where the last one stopped, and a round completed just
    // before the end still begins the next with another file.
    void theRoundGoesOnInTheNextRun()
    {
        PlayList list;
        list.replace(names(QStringLiteral("s"), 5));
        MemoryRoundKeeper keeper;
        SystemRandomSource random(5);
        QSet<int> firstRun;
        {
            Round round(list, &keeper);
            for (int i = 0; i < 3; ++i)
                firstRun.insert(turn(round, list, random));
        }
        list.replace(names(QStringLiteral("s"), 5)); // start-up's rebuild
        Round next(list, &keeper);
        QCOMPARE(next.heard(), 3);
        QSet<int> secondRun;
        for (int i = 0; i < 2; ++i)
            secondRun.insert(turn(next, list, random));
        QVERIFY(!secondRun.intersects(firstRun));
        QVERIFY(next.isComplete());
        const QString last = list.item(list.current());

        // The round ended with the run; the next run's first draw never
        // gives its last file, though item 1 is current then.
        list.replace(names(QStringLiteral("s"), 5));
        Round third(list, &keeper);
        QVERIFY(third.isComplete());
        for (int i = 1; i <= 5; ++i) {
            const int drawn = third.draw([&](int) { return i; }, 1);
            QVERIFY(list.item(drawn) != last);
        }
    }

    void startingANewRoundUnhearsEveryFile()
    {
        PlayList list;
        list.replace(names(QStringLiteral("s"), 4));
        RecordingKeeper keeper;
        Round round(list, &keeper);
        round.markHeard(2, list.item(2));
        round.markHeard(4, list.item(4));
        round.startNew();
        QCOMPARE(keeper.clears, 1);
        QCOMPARE(round.heard(), 0);
        QVERIFY(keeper.read().heard.empty());
        // The current item (the one heard last) is left out of the first draw.
        list.setCurrent(4);
        QCOMPARE(round.draw([](int n) { return n; }, 4), 3);
    }

    // Identity is the hash of the path's UTF-8, the same in every run.
    void pathsAreHashedByTheirUtf8()
    {
        QCOMPARE(pathHash(QStringLiteral("/m/\u00e9t\u00e9.mp3")),
                 pathHash(QByteArrayView("/m/\xc3\xa9t\xc3\xa9.mp3")));
        // XXH3-64 of the empty input, the value every release of the library gives.
        QCOMPARE(pathHash(QByteArrayView("")), Q_UINT64_C(0x2D06800538D394C2));
        QVERIFY(pathHash(QStringLiteral("/m/a.mp3")) != pathHash(QStringLiteral("/m/b.mp3")));
    }

    // The whole sequencer, its prepared sections included, over many rounds of
    // four files with a seeded generator: each round is an order of the four,
    // never beginning with the file the round before ended on, and every such
    // order comes equally often. Chi-square over (file left out, order): 4 x 18
    // cells, 68 degrees of freedom (the count of each left-out file is
    // given); 109.79 is the 0.1% point, so a fair draw fails this one seed
    // with a chance of one in a thousand, and with this seed it passes or
    // fails the same way every time.
    void roundsAreUniform()
    {
        constexpr int Files = 4;
        constexpr int Rounds = 10000;
        SequencerRig rig(Files);
        SystemRandomSource random(20261213);
        SectionSequencer sequencer(rig.player, rig.playList, random, rig.boxes, rig.host);
        rig.player.prepares = true;
        rig.host.mode = PlayMode::Random;

        QList<int> played;
        rig.host.whenStarted = [&] { played.append(rig.playList.current()); };
        sequencer.PlayTheFile(false, false);
        while (played.size() < Files * Rounds) {
            rig.player.finishPrepare();
            rig.player.endStream();
        }
        QVERIFY(rig.player.loads.size() == 1); // every later section was prepared
        QVERIFY(rig.boxes.shown.isEmpty());

        std::map<std::pair<int, QList<int>>, int> cells;
        std::map<int, int> leftOut;
        int left = 1; // the current item at start-up
        for (int r = 0; r < Rounds; ++r) {
            const QList<int> order = played.mid(r * Files, Files);
            QCOMPARE(QSet<int>(order.begin(), order.end()).size(), Files);
            QVERIFY2(order.first() != left, qPrintable(QStringLiteral("round %1").arg(r)));
            ++cells[{left, order}];
            ++leftOut[left];
            left = order.last();
        }
        QVERIFY(cells.size() <= 4 * 18);
        double chiSquare = 0.0;
        for (const auto &[l, count] : leftOut) {
            const double expected = count / 18.0;
            QList<int> order{1, 2, 3, 4};
            do {
                if (order.first() == l)
                    continue;
                const auto found = cells.find({l, order});
                const double observed = found == cells.end() ? 0.0 : found->second;
                chiSquare += (observed - expected) * (observed - expected) / expected;
            } while (std::next_permutation(order.begin(), order.end()));
        }
        qInfo("chi-square %.2f over 72 cells, 68 degrees of freedom", chiSquare);
        QVERIFY2(chiSquare < 109.79, qPrintable(QString::number(chiSquare)));
    }

    // A file that cannot be played is passed over for the round, so the
    // round still ends and the run does not come back to it within it.
    void filesThatCannotBePlayedArePassedOver()
    {
        SequencerRig rig(4);
        SystemRandomSource random(1);
        SectionSequencer sequencer(rig.player, rig.playList, random, rig.boxes, rig.host);
        rig.host.mode = PlayMode::Random;
        rig.player.unplayable.insert(rig.path(3));
        sequencer.PlayTheFile(false, false);
        for (int i = 0; i < 3; ++i)
            sequencer.PlayTheFile(false, true);
        QCOMPARE(rig.host.marked.size(), 4);
        const QStringList first = rig.host.marked.mid(0, 3);
        QCOMPARE(QSet<QString>(first.begin(), first.end()), (QSet<QString>{rig.path(1), rig.path(2), rig.path(4)}));
        QVERIFY(!rig.host.marked.contains(rig.path(3)));
        QVERIFY(rig.player.loads.contains(rig.path(3)));
        QVERIFY(sequencer.isRunning());
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    // In order, files count as heard as well.
    void inOrderPlayMarksFilesHeard()
    {
        SequencerRig rig(3);
        rig.sequencer.PlayTheFile(false, false);
        rig.sequencer.PlayTheFile(false, true);
        QCOMPARE(rig.sequencer.round().heard(), 2);
        QVERIFY(rig.sequencer.round().isHeard(1));
        QVERIFY(rig.sequencer.round().isHeard(2));
        QVERIFY(!rig.sequencer.round().isHeard(3));
    }
};

QTEST_GUILESS_MAIN(TestRounds)
#include "test_rounds.moc"
