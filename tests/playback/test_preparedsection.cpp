// While a section plays the next one is chosen by the usual rules, loaded
// and placed, so that it follows without a load at the seam; whatever the
// choice rests on changing drops it, and a broken file is passed over.

#include "SectionPlan.h"
#include "SequencerRig.h"

#include <QtTest>


Q_DECLARE_METATYPE(PlayMode)

namespace {

// A rig whose player prepares next sections; files last 100 s.
struct PreparingRig : SequencerRig
{
    explicit PreparingRig(int files, QList<double> draws = {0.5})
        : SequencerRig(files, std::move(draws))
    {
        player.prepares = true;
    }
};

}

class TestPreparedSection : public QObject
{
    Q_OBJECT

private slots:
    void theNextSectionFollowsWithoutALoad()
    {
        PreparingRig rig(3, {0.25, 0.5, 0.75});
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.player.loads, QStringList{rig.path(1)});
        // Chosen and loading while the first one plays.
        QCOMPARE(rig.player.preparedLoads, QStringList{rig.path(2)});
        rig.player.finishPrepare();
        const SectionPlan::Plan plan = SectionPlan::make(100.0, 0.5, 10);
        QCOMPARE(rig.player.preparedSections.size(), 1);
        QCOMPARE(rig.player.preparedSections[0].start, plan.start);
        QCOMPARE(rig.player.preparedSections[0].stop, double(plan.end));

        rig.player.endStream();
        QCOMPARE(rig.player.loads, QStringList{rig.path(1)});
        QCOMPARE(rig.player.preparedPlays, QStringList{rig.path(2)});
        QCOMPARE(rig.playList.current(), 2);
        QCOMPARE(rig.sequencer.sectionEnd(), plan.end);
        QCOMPARE(rig.host.marked, (QStringList{rig.path(1), rig.path(2)}));
        QCOMPARE(rig.host.timerEnables, 2);
        // And the one after that is on its way.
        QCOMPARE(rig.player.preparedLoads, (QStringList{rig.path(2), rig.path(3)}));
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void commandsTakeThePreparedSectionWhenTheyWouldChooseIt_data()
    {
        QTest::addColumn<PlayMode>("mode");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("expected");

        // Draws: 0.5 picks item 2 of 3, 0.9 item 3. Previous in random order
        // goes back through what was heard: here only item 1, again.
        QTest::newRow("in order, Next") << PlayMode::InOrder << false << true << 2;
        QTest::newRow("in order, Previous") << PlayMode::InOrder << true << false << 3;
        QTest::newRow("random, Next") << PlayMode::Random << false << true << 2;
        QTest::newRow("random, Previous") << PlayMode::Random << true << false << 1;
        QTest::newRow("neither option, Previous") << PlayMode::Neither << true << true << 1;
    }

    void commandsTakeThePreparedSectionWhenTheyWouldChooseIt()
    {
        QFETCH(PlayMode, mode);
        QFETCH(bool, backward);
        QFETCH(bool, taken);
        QFETCH(int, expected);

        PreparingRig rig(3, {0.5, 0.5, 0.9});
        rig.host.mode = mode;
        rig.sequencer.playNext(1); // the run starts on the first item in every mode
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.playList.current(), 1);
        rig.player.finishPrepare();

        rig.sequencer.transportCommandGiven();
        rig.sequencer.PlayTheFile(backward, true);
        QCOMPARE(rig.playList.current(), expected);
        QCOMPARE(rig.player.State(), int(Player::Playing));
        if (taken) {
            QCOMPARE(rig.player.preparedPlays, QStringList{rig.path(expected)});
            QCOMPARE(rig.player.loads.size(), 1);
        } else {
            QVERIFY(rig.player.preparedPlays.isEmpty());
            QCOMPARE(rig.player.loads.last(), rig.path(expected));
        }
        QCOMPARE(rig.host.marked.last(), rig.path(expected));
    }

    void changesBeforeTheSeamPrepareAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("preparedAgain");
        QTest::newRow("play order") << "mode" << true;
        QTest::newRow("seconds") << "seconds" << true;
        QTest::newRow("play list rebuilt") << "rebuild" << true;
        // Same count and current item, another file where the choice fell.
        QTest::newRow("chosen item changed") << "swap" << true;
        // A click on an entry holds the item it names; the section end plays that.
        QTest::newRow("click on an entry") << "click" << false;
    }

    void changesBeforeTheSeamPrepareAgain()
    {
        QFETCH(QString, change);
        QFETCH(bool, preparedAgain);

        PreparingRig rig(3, {0.5, 0.9});
        rig.sequencer.PlayTheFile(false, false);
        rig.player.finishPrepare();
        QCOMPARE(rig.player.preparedLoads.size(), 1);

        if (change == QLatin1String("mode")) {
            rig.host.mode = PlayMode::Random;
        } else if (change == QLatin1String("seconds")) {
            rig.host.seconds = QStringLiteral("5");
            rig.sequencer.secondsTextChanged();
        } else if (change == QLatin1String("rebuild")) {
            // Another order, and item 1 current again, as after any rebuild.
            rig.playList.replace(QStringList{rig.path(3), rig.path(1), rig.path(2)});
        } else if (change == QLatin1String("swap")) {
            rig.playList.replace(QStringList{rig.path(1), rig.path(3), rig.path(2)});
        } else {
            rig.sequencer.holdCurrentItem(true);
            rig.sequencer.playNext(3);
        }
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.player.preparedDrops, 1);
        QCOMPARE(rig.player.preparedLoads.size(), preparedAgain ? 2 : 1);

        // The section end then plays what the rules choose now.
        const QString expected =
            change == QLatin1String("click") ? rig.playList.item(3) : rig.player.preparedLoads.last();
        rig.player.finishPrepare();
        rig.player.endStream();
        QCOMPARE(rig.host.marked.size(), 2);
        QCOMPARE(rig.host.marked.last(), expected);
        if (change == QLatin1String("seconds"))
            QCOMPARE(rig.sequencer.sectionEnd(), SectionPlan::make(100.0, 0.5, 5).end);
    }

    // No section starts behind an open box, the prepared one included; it is
    // prepared again once the box is closed.
    void anOpenBoxHoldsThePreparedSection_data()
    {
        QTest::addColumn<bool>("endsWhileOpen");
        QTest::newRow("the section ends while the box is open") << true;
        QTest::newRow("the box is closed before the section ends") << false;
    }

    void anOpenBoxHoldsThePreparedSection()
    {
        QFETCH(bool, endsWhileOpen);
        PreparingRig rig(3);
        rig.sequencer.PlayTheFile(false, false);
        rig.player.finishPrepare();
        rig.boxes.whileOpen = [&] {
            rig.sequencer.tmrTimer_Timer();
            QCOMPARE(rig.player.preparedDrops, 1);
            if (endsWhileOpen)
                rig.player.endStream();
            QVERIFY(rig.player.preparedPlays.isEmpty());
            QCOMPARE(rig.host.marked, QStringList{rig.path(1)});
        };
        rig.boxes.message(QStringLiteral("a box"));
        rig.boxes.whileOpen = {};

        rig.sequencer.tmrTimer_Timer();
        if (endsWhileOpen) {
            // The next section starts once the box is gone, by a load.
            QCOMPARE(rig.player.loads, (QStringList{rig.path(1), rig.path(2)}));
            QCOMPARE(rig.host.marked, (QStringList{rig.path(1), rig.path(2)}));
        } else {
            QCOMPARE(rig.player.preparedLoads, (QStringList{rig.path(2), rig.path(2)}));
            rig.player.finishPrepare();
            rig.player.endStream();
            QCOMPARE(rig.player.preparedPlays, QStringList{rig.path(2)});
            QCOMPARE(rig.player.loads, QStringList{rig.path(1)});
        }
    }

    void aBrokenFileIsPassedOverWhilePreparing()
    {
        PreparingRig rig(4);
        rig.player.unplayable.insert(rig.path(2));
        rig.player.unplayable.insert(rig.path(3));
        rig.sequencer.PlayTheFile(false, false);
        rig.player.finishPrepare(); // 2: broken
        rig.player.finishPrepare(); // 3: broken
        rig.player.finishPrepare(); // 4
        QCOMPARE(rig.player.preparedLoads, (QStringList{rig.path(2), rig.path(3), rig.path(4)}));

        rig.player.endStream();
        QCOMPARE(rig.player.preparedPlays, QStringList{rig.path(4)});
        QCOMPARE(rig.playList.current(), 4);
        QCOMPARE(rig.host.marked, (QStringList{rig.path(1), rig.path(4)}));
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void aSectionEndWaitsForTheFileStillLoading()
    {
        PreparingRig rig(3);
        rig.sequencer.PlayTheFile(false, false);
        rig.player.endStream(); // before the prepared file is in
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.player.loads.size(), 1);
        QCOMPARE(rig.host.marked.size(), 1);

        rig.player.finishPrepare();
        QCOMPARE(rig.player.preparedPlays, QStringList{rig.path(2)});
        QCOMPARE(rig.host.marked.last(), rig.path(2));
    }

    void aCommandWhileTheMoveWaitsMovesOnFromIt()
    {
        PreparingRig rig(4);
        rig.sequencer.PlayTheFile(false, false);
        rig.player.endStream(); // the move to item 2 waits for its file
        rig.sequencer.transportCommandGiven();
        rig.sequencer.PlayTheFile(false, true); // Next
        QCOMPARE(rig.playList.current(), 3);
        QCOMPARE(rig.player.loads.last(), rig.path(3));
        QVERIFY(rig.player.preparedPlays.isEmpty());
    }

    void randomNeverPreparesTheFileThatPlays()
    {
        // Draws: item 2, its start, then the second of the two files not
        // heard this round: item 3.
        PreparingRig rig(3, {0.5, 0.5, 0.5});
        rig.host.mode = PlayMode::Random;
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.playList.current(), 2);
        QCOMPARE(rig.player.preparedLoads, QStringList{rig.path(3)});
    }

    void aClickedItemPlaysThenTheOneAfterItIsPrepared()
    {
        PreparingRig rig(3);
        rig.sequencer.playNext(2); // a click: the run plays that item
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.playList.current(), 2);
        QCOMPARE(rig.player.preparedLoads, QStringList{rig.path(3)});
    }
};

QTEST_GUILESS_MAIN(TestPreparedSection)
#include "test_preparedsection.moc"
