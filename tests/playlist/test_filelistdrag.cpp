/*
 * Exercises FileListDrag over a PathListModel whose positions count from 1, with 0 meaning no
 * entry. Rig replays the list's event order for a press: a mouse-down, then, on an entry,
 * selecting it and an item click. Each test then sends moves giving the hovered position, a height
 * within the list and the list's height, and checks the entries, the selection, the carried
 * position and the scroll target returned by ListView1_MouseMove. Releases and edits made to the
 * list between presses show how the carried position follows the list's contents.
 */
#include "PathListModel.h"
#include "drop/FileListDrag.h"

#include <QtTest>

namespace {

struct Rig
{
    PathListModel list;
    FileListDrag drag{list};

    explicit Rig(const QStringList &items) { list.setItems(items); }

    // A press on the entry at position (0: on no entry), as the list reports it.
    void pressOn(int position)
    {
        // With no click after it, the drag keeps whichever entry was clicked last, as the press
        // beside the entries shows.
        drag.ListView1_MouseDown();
        if (position > 0) {
            list.select(position);
            drag.ListView1_ItemClick();
        }
    }
};

// A list this high, and a height in it away from both edges.
constexpr int Height = 200;
constexpr int MidY = 100;

}

// Moving file-list entries by dragging them.
class TestFileListDrag : public QObject
{
    Q_OBJECT

private slots:
    void aJumpSwapsOnlyTheTwoEnds()
    {
        Rig r({"A", "B", "C", "D"});
        r.pressOn(1);
        // Hovering 4 while carrying 1 swaps A and D and leaves B and C in place; 0 means no scroll
        // at mid height.
        QCOMPARE(r.drag.ListView1_MouseMove(4, MidY, Height), 0);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "C", "A"}));
        QCOMPARE(r.list.selectedPosition(), 4);
        QCOMPARE(r.drag.draggedPosition(), 4);
        // Moving back over 3 swaps the carried A, now at 4, with C.
        r.drag.ListView1_MouseMove(3, MidY, Height);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "A", "C"}));
        QCOMPARE(r.list.selectedPosition(), 3);
        // Over no entry, nothing moves.
        r.drag.ListView1_MouseMove(0, MidY, Height);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "A", "C"}));
        r.drag.ListView1_MouseUp();
        QVERIFY(!r.drag.isDragging());
        // Moves after the release carry nothing.
        r.drag.ListView1_MouseMove(1, MidY, Height);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "A", "C"}));
    }

    void passingOverEachEntryMovesOnePlaceAtATime()
    {
        Rig r({"A", "B", "C", "D"});
        r.pressOn(1);
        // Each step swaps the carried entry with its neighbour, so A walks to the end and the
        // others each move up one place.
        for (int p : {2, 3, 4})
            r.drag.ListView1_MouseMove(p, MidY, Height);
        QCOMPARE(r.list.items(), (QStringList{"B", "C", "D", "A"}));
    }

    void equalTextsStayAsTheyAre()
    {
        Rig r({"A", "X", "B", "X"});
        r.pressOn(2);
        // Both entries read X, so no swap is made and the carried position stays 2.
        QCOMPARE(r.drag.ListView1_MouseMove(4, 100, Height), 0);
        QCOMPARE(r.list.items(), (QStringList{"A", "X", "B", "X"}));
        QCOMPARE(r.list.selectedPosition(), 2);
        QCOMPARE(r.drag.draggedPosition(), 2);
    }

    void scrollThresholds_data()
    {
        QTest::addColumn<int>("hovered");
        QTest::addColumn<int>("yInList");
        QTest::addColumn<int>("scrolledTo");
        // In the top band the target is the hovered entry minus one, in the bottom band plus one,
        // and 0 between; heights outside the list count as the nearer band.
        const int band = FileListDrag::EdgeBand;
        QTest::newRow("at the top edge, the entry above") << 3 << band - 1 << 2;
        QTest::newRow("just below the top band") << 3 << band << 0;
        QTest::newRow("just above the bottom band") << 3 << Height - band - 1 << 0;
        QTest::newRow("at the bottom edge, the entry below") << 3 << Height - band << 4;
        QTest::newRow("above the list") << 3 << -20 << 2;
        QTest::newRow("below the list") << 3 << Height + 50 << 4;
        // With 1 hovered at the top nothing lies above it, and with 5 at the bottom nothing lies
        // below, so both return 0.
        QTest::newRow("nothing above the first") << 1 << 0 << 0;
        QTest::newRow("nothing below the last") << 5 << Height - 1 << 0;
    }

    void scrollThresholds()
    {
        QFETCH(int, hovered);
        QFETCH(int, yInList);
        QFETCH(int, scrolledTo);
        Rig r({"A", "B", "C", "D", "E"});
        // Carry an entry other than the hovered one, so the step swaps.
        r.pressOn(hovered == 3 ? 2 : 3);
        QCOMPARE(r.drag.ListView1_MouseMove(hovered, yInList, Height), scrolledTo);
    }

    void aStepThatSwapsNothingNeverScrolls()
    {
        Rig r({"A", "A", "B"});
        r.pressOn(1);
        // Equal texts mean no swap, and then 0 comes back whatever the height.
        QCOMPARE(r.drag.ListView1_MouseMove(2, 10, Height), 0);
        QCOMPARE(r.drag.ListView1_MouseMove(1, 10, Height), 0);
    }

    void aPressBesideTheEntriesCarriesTheLastClickedOne()
    {
        Rig r({"A", "B", "C", "D"});
        // Right after start-up nothing was clicked, so nothing moves.
        r.pressOn(0);
        r.drag.ListView1_MouseMove(4, MidY, Height);
        QCOMPARE(r.list.items(), (QStringList{"A", "B", "C", "D"}));
        r.drag.ListView1_MouseUp();

        // Clicking 2 and releasing leaves B as the last clicked entry.
        r.pressOn(2);
        r.drag.ListView1_MouseUp();
        r.pressOn(0);
        // A press beside the entries still starts a drag, carrying B.
        QVERIFY(r.drag.isDragging());
        r.drag.ListView1_MouseMove(4, MidY, Height);
        // B at 2 swaps with D at 4.
        QCOMPARE(r.list.items(), (QStringList{"A", "D", "C", "B"}));
    }

    void theCarriedEntryFollowsItsPlaceAndLeavesWithIt()
    {
        Rig r({"A", "B", "C", "D"});
        r.pressOn(3);
        r.drag.ListView1_MouseUp();
        // Removing the entry above the carried one moves its position from 3 to 2; appending after
        // it leaves that unchanged.
        r.list.removeAt(1);
        QCOMPARE(r.drag.draggedPosition(), 2);
        r.list.append("E");
        QCOMPARE(r.drag.draggedPosition(), 2);

        r.list.removeAt(2);
        // Removing the carried entry itself resets the position to 0, so the press beside the
        // entries below carries nothing and the move changes nothing.
        QCOMPARE(r.drag.draggedPosition(), 0);
        r.pressOn(0);
        r.drag.ListView1_MouseMove(1, MidY, Height);
        QCOMPARE(r.list.items(), (QStringList{"B", "D", "E"}));

        r.pressOn(1);
        // Clearing the list while carrying forgets the carried entry, so a move over the new items
        // changes nothing.
        r.list.clear();
        r.list.setItems({"X", "Y"});
        r.drag.ListView1_MouseMove(2, MidY, Height);
        QCOMPARE(r.list.items(), (QStringList{"X", "Y"}));
    }
};

QTEST_GUILESS_MAIN(TestFileListDrag)
#include "test_filelistdrag.moc"
