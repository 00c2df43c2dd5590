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
        drag.ListView1_MouseDown();
        if (position > 0) {
            list.select(position);
            drag.ListView1_ItemClick();
        }
    }
};

// Between the two thresholds.
constexpr int MidY = 330;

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
        QCOMPARE(r.drag.ListView1_MouseMove(4, MidY), 0);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "C", "A"}));
        QCOMPARE(r.list.selectedPosition(), 4);
        QCOMPARE(r.drag.draggedPosition(), 4);
        r.drag.ListView1_MouseMove(3, MidY);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "A", "C"}));
        QCOMPARE(r.list.selectedPosition(), 3);
        // Over no entry, nothing moves.
        r.drag.ListView1_MouseMove(0, MidY);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "A", "C"}));
        r.drag.ListView1_MouseUp();
        QVERIFY(!r.drag.isDragging());
        // Moves after the release carry nothing.
        r.drag.ListView1_MouseMove(1, MidY);
        QCOMPARE(r.list.items(), (QStringList{"D", "B", "A", "C"}));
    }

    void passingOverEachEntryMovesOnePlaceAtATime()
    {
        Rig r({"A", "B", "C", "D"});
        r.pressOn(1);
        for (int p : {2, 3, 4})
            r.drag.ListView1_MouseMove(p, MidY);
        QCOMPARE(r.list.items(), (QStringList{"B", "C", "D", "A"}));
    }

    void equalTextsStayAsTheyAre()
    {
        Rig r({"A", "X", "B", "X"});
        r.pressOn(2);
        QCOMPARE(r.drag.ListView1_MouseMove(4, 100), 0);
        QCOMPARE(r.list.items(), (QStringList{"A", "X", "B", "X"}));
        QCOMPARE(r.list.selectedPosition(), 2);
        QCOMPARE(r.drag.draggedPosition(), 2);
    }

    void scrollThresholds_data()
    {
        QTest::addColumn<int>("hovered");
        QTest::addColumn<int>("screenY");
        QTest::addColumn<int>("scrolledTo");
        QTest::newRow("304 shows the entry above") << 3 << 304 << 2;
        QTest::newRow("305 scrolls nothing") << 3 << 305 << 0;
        QTest::newRow("364 scrolls nothing") << 3 << 364 << 0;
        QTest::newRow("365 shows the entry below") << 3 << 365 << 4;
        QTest::newRow("far above") << 3 << -20 << 2;
        QTest::newRow("far below") << 3 << 2000 << 4;
        QTest::newRow("nothing above the first") << 1 << 304 << 0;
        QTest::newRow("nothing below the last") << 5 << 365 << 0;
    }

    void scrollThresholds()
    {
        QFETCH(int, hovered);
        QFETCH(int, screenY);
        QFETCH(int, scrolledTo);
        Rig r({"A", "B", "C", "D", "E"});
        // Carry an entry other than the hovered one, so the step swaps.
        r.pressOn(hovered == 3 ? 2 : 3);
        QCOMPARE(r.drag.ListView1_MouseMove(hovered, screenY), scrolledTo);
    }

    void aStepThatSwapsNothingNeverScrolls()
    {
        Rig r({"A", "A", "B"});
        r.pressOn(1);
        QCOMPARE(r.drag.ListView1_MouseMove(2, 10), 0);
        QCOMPARE(r.drag.ListView1_MouseMove(1, 10), 0);
    }

    void aPressBesideTheEntriesCarriesTheLastClickedOne()
    {
        Rig r({"A", "B", "C", "D"});
        // Right after start-up nothing was clicked, so nothing moves.
        r.pressOn(0);
        r.drag.ListView1_MouseMove(4, MidY);
        QCOMPARE(r.list.items(), (QStringList{"A", "B", "C", "D"}));
        r.drag.ListView1_MouseUp();

        r.pressOn(2);
        r.drag.ListView1_MouseUp();
        r.pressOn(0);
        QVERIFY(r.drag.isDragging());
        r.drag.ListView1_MouseMove(4, MidY);
        QCOMPARE(r.list.items(), (QStringList{"A", "D", "C", "B"}));
    }

    void theCarriedEntryFollowsItsPlaceAndLeavesWithIt()
    {
        Rig r({"A", "B", "C", "D"});
        r.pressOn(3);
        r.drag.ListView1_MouseUp();
        r.list.removeAt(1);
        QCOMPARE(r.drag.draggedPosition(), 2);
        r.list.append("E");
        QCOMPARE(r.drag.draggedPosition(), 2);

        r.list.removeAt(2);
        QCOMPARE(r.drag.draggedPosition(), 0);
        r.pressOn(0);
        r.drag.ListView1_MouseMove(1, MidY);
        QCOMPARE(r.list.items(), (QStringList{"B", "D", "E"}));

        r.pressOn(1);
        r.list.clear();
        r.list.setItems({"X", "Y"});
        r.drag.ListView1_MouseMove(2, MidY);
        QCOMPARE(r.list.items(), (QStringList{"X", "Y"}));
    }

    // Where the window's place on the screen is unknown (Wayland) it is taken
    // to be centred on the screen's free area, as the program places it on
    // X11; the pointer's screen y follows from its height in the window.
    void screenHeightOfACentredWindow_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("client");
        QTest::addColumn<int>("yInWindow");
        QTest::addColumn<int>("screenY");
        // The window as the program makes it: 536 x 642, no decoration known.
        const QRect bare(0, 0, 536, 642);
        QTest::newRow("1080 high, top of the window") << QRect(0, 0, 1920, 1080) << bare << bare << 0 << 219;
        QTest::newRow("1080 high, in the file list") << QRect(0, 0, 1920, 1080) << bare << bare << 50 << 269;
        // Qt's own decoration on Wayland: 30 px of title bar above the window.
        QTest::newRow("with a title bar") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 536, 672)
                                          << QRect(0, 30, 536, 642) << 50 << 284;
        QTest::newRow("a panel at the top") << QRect(0, 32, 1920, 1048) << bare << bare << 50 << 285;
        QTest::newRow("a screen lower than the window") << QRect(0, 0, 800, 600) << bare << bare << 10 << -11;
    }
    void screenHeightOfACentredWindow()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        QFETCH(QRect, client);
        QFETCH(int, yInWindow);
        QFETCH(int, screenY);
        QCOMPARE(FileListDrag::centredScreenY(available, frame, client, yInWindow), screenY);
    }
};

QTEST_GUILESS_MAIN(TestFileListDrag)
#include "test_filelistdrag.moc"
