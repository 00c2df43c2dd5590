/*
 * Tests the ListCommands that clear the file list, clear the folder list and remove the selected
 * folder, and checks that each one leads to exactly one play list rebuild. ListRoom bundles the
 * lists, the rebuilder, the runner, a gate and the message boxes. settle() is called after each
 * action and must succeed before results are read. The gate holds a rebuild in progress so the
 * test can show that commands are refused while the runner is busy, and BusyLists shows the same
 * for other list work.
 */
#include "ListRoom.h"
#include "support/BusyLists.h"
#include "TestTree.h"
#include "support/TestHome.h"

#include <QtTest>

#include <functional>

namespace {

using ListCommand = std::function<void(ListCommands &)>;

}

// Registering the std::function type lets it serve as a QTest data column, so one test body can
// run each command in turn.
Q_DECLARE_METATYPE(ListCommand)

// The commands that clear the lists or remove a folder.
class TestListCommands : public QObject
{
    Q_OBJECT

private:
    // Two folders with one file each, two files in the file list, and the
    // play list built from them.
    struct Filled
    {
        TestHome home;
        TestTree tree{home.makeDir(QStringLiteral("M"))};
        ListRoom room;

        Filled()
        {
            // Afterwards the play list holds 4 items: the two file list entries, plus a.mp3 and
            // b.mp3 found in the two folders.
            tree.files({"A/a.mp3", "B/b.mp3"});
            room.fileList.appendMany({"/f1.mp3", "/f2.mp3"});
            room.folderList.appendMany({tree.path("A/"), tree.path("B/")});
            room.rebuilder.CorrelateListviewsWrapper();
            room.settle();
        }
    };

private slots:
    void clearingOneListKeepsTheOthersFiles_data()
    {
        QTest::addColumn<ListCommand>("command");
        QTest::addColumn<bool>("fileListCleared");
        QTest::newRow("file list") << ListCommand(&ListCommands::clearFileList) << true;
        QTest::newRow("folder list") << ListCommand(&ListCommands::clearFolderList) << false;
    }

    void clearingOneListKeepsTheOthersFiles()
    {
        QFETCH(ListCommand, command);
        QFETCH(bool, fileListCleared);
        Filled f;
        QCOMPARE(f.room.playList.count(), 4);
        QSignalSpy rebuilt(&f.room.rebuilder, &PlayListRebuilder::rebuilt);

        command(f.room.commands);
        QVERIFY(f.room.settle());
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(f.room.fileList.isEmpty(), fileListCleared);
        QCOMPARE(f.room.folderList.isEmpty(), !fileListCleared);
        const QStringList folderFiles{f.tree.path("A/a.mp3"), f.tree.path("B/b.mp3")};
        // Clearing one list leaves the other list's part of the play list: the folder files stay
        // when the file list goes, and the file list's entries stay when the folders go.
        QCOMPARE(f.room.playList.items(), fileListCleared ? folderFiles : (QStringList{"/f1.mp3", "/f2.mp3"}));
        // Neither clear shows a message box.
        QVERIFY(f.room.boxes.shown.isEmpty());
    }

    void removingTheSelectedFolder()
    {
        const ListCommand command(&ListCommands::removeSelectedFolder);
        Filled f;
        QSignalSpy rebuilt(&f.room.rebuilder, &PlayListRebuilder::rebuilt);
        // select(1) picks A/. The expectations show that indices start at 1 and that 0 means
        // nothing is selected.
        f.room.folderList.select(1);

        command(f.room.commands);
        QVERIFY(f.room.settle());
        QCOMPARE(f.room.folderList.items(), QStringList{f.tree.path("B/")});
        QCOMPARE(f.room.playList.items(), (QStringList{"/f1.mp3", "/f2.mp3", f.tree.path("B/b.mp3")}));
        QCOMPARE(rebuilt.count(), 1);

        // With nothing selected nothing is removed, and the play list is
        // brought in step all the same.
        f.room.folderList.select(0);
        // The new file in B proves the rebuild still ran: the play list grows from 3 items to 4.
        f.tree.file("B/new.mp3");
        command(f.room.commands);
        QVERIFY(f.room.settle());
        QCOMPARE(f.room.folderList.count(), 1);
        QCOMPARE(rebuilt.count(), 2);
        QCOMPARE(f.room.playList.count(), 4);
    }

    void everyCommandIsRefusedWhileBusy_data()
    {
        QTest::addColumn<ListCommand>("command");
        QTest::newRow("clear file list") << ListCommand(&ListCommands::clearFileList);
        QTest::newRow("clear folder list") << ListCommand(&ListCommands::clearFolderList);
        QTest::newRow("remove the selected folder") << ListCommand(&ListCommands::removeSelectedFolder);
    }

    void everyCommandIsRefusedWhileBusy()
    {
        QFETCH(ListCommand, command);
        Filled f;
        // B/ is selected so that removeSelectedFolder would have something to remove if it were
        // not refused.
        f.room.folderList.select(2);
        const QStringList files = f.room.fileList.items();
        const QStringList folders = f.room.folderList.items();
        QSignalSpy rebuilt(&f.room.rebuilder, &PlayListRebuilder::rebuilt);

        // A rebuild in progress shows the hourglass.
        f.room.gate.hold();
        f.room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(f.room.gate.waitUntilHeld());
        QVERIFY(f.room.runner.isBusy());
        command(f.room.commands);
        QCOMPARE(f.room.fileList.items(), files);
        QCOMPARE(f.room.folderList.items(), folders);
        f.room.gate.release();
        QVERIFY(f.room.settle());
        // Only the held rebuild ran; the refused command added none of its own.
        QCOMPARE(rebuilt.count(), 1);

        // Any list work refuses them, not only a rebuild.
        BusyLists busy(f.room.runner);
        command(f.room.commands);
        QVERIFY(busy.release());
        QCOMPARE(f.room.fileList.items(), files);
        QCOMPARE(f.room.folderList.items(), folders);
    }
};

QTEST_GUILESS_MAIN(TestListCommands)
#include "test_listcommands.moc"
