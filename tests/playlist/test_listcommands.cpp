#include "ListRoom.h"
#include "TestTree.h"
#include "support/TestHome.h"

#include <QtTest>

#include <functional>

namespace {

using Command = std::function<void(ListCommands &)>;

}

Q_DECLARE_METATYPE(Command)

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
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("fileListCleared");
        QTest::newRow("file list") << Command(&ListCommands::PushButton11_Click) << true;
        QTest::newRow("folder list") << Command(&ListCommands::PushButton10_Click) << false;
    }

    void clearingOneListKeepsTheOthersFiles()
    {
        QFETCH(Command, command);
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
        QCOMPARE(f.room.playList.items(), fileListCleared ? folderFiles : (QStringList{"/f1.mp3", "/f2.mp3"}));
        QVERIFY(f.room.boxes.shown.isEmpty());
    }

    void removingTheSelectedFolder_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("double-click") << Command(&ListCommands::ListView3_DblClick);
        QTest::newRow("Delete key") << Command([](ListCommands &c) { c.ListView3_KeyDown(Qt::Key_Delete); });
    }

    void removingTheSelectedFolder()
    {
        QFETCH(Command, command);
        Filled f;
        QSignalSpy rebuilt(&f.room.rebuilder, &PlayListRebuilder::rebuilt);
        f.room.folderList.select(1);

        command(f.room.commands);
        QVERIFY(f.room.settle());
        QCOMPARE(f.room.folderList.items(), QStringList{f.tree.path("B/")});
        QCOMPARE(f.room.playList.items(), (QStringList{"/f1.mp3", "/f2.mp3", f.tree.path("B/b.mp3")}));
        QCOMPARE(rebuilt.count(), 1);

        // With nothing selected nothing is removed, and the play list is
        // brought in step all the same.
        f.room.folderList.select(0);
        f.tree.file("B/new.mp3");
        command(f.room.commands);
        QVERIFY(f.room.settle());
        QCOMPARE(f.room.folderList.count(), 1);
        QCOMPARE(rebuilt.count(), 2);
        QCOMPARE(f.room.playList.count(), 4);
    }

    void otherKeysDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
        QTest::newRow("Insert") << int(Qt::Key_Insert);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("D") << int(Qt::Key_D);
        QTest::newRow("46 as a Qt key (period)") << 46;
    }

    void otherKeysDoNothing()
    {
        QFETCH(int, key);
        Filled f;
        f.room.folderList.select(1);
        const QStringList playList = f.room.playList.items();
        QSignalSpy rebuilt(&f.room.rebuilder, &PlayListRebuilder::rebuilt);
        QSignalSpy pointer(&f.room.pointer, &PointerState::changed);

        f.room.commands.ListView3_KeyDown(key);
        QVERIFY(!f.room.runner.isBusy());
        QVERIFY(f.room.settle());
        QCOMPARE(f.room.folderList.count(), 2);
        QCOMPARE(rebuilt.count(), 0);
        QCOMPARE(pointer.count(), 0);
        QCOMPARE(f.room.playList.items(), playList);
    }

    void everyCommandIsRefusedWhileBusy_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("clear file list") << Command(&ListCommands::PushButton11_Click);
        QTest::newRow("clear folder list") << Command(&ListCommands::PushButton10_Click);
        QTest::newRow("double-click") << Command(&ListCommands::ListView3_DblClick);
        QTest::newRow("Delete key") << Command([](ListCommands &c) { c.ListView3_KeyDown(Qt::Key_Delete); });
    }

    void everyCommandIsRefusedWhileBusy()
    {
        QFETCH(Command, command);
        Filled f;
        f.room.folderList.select(2);
        const QStringList files = f.room.fileList.items();
        const QStringList folders = f.room.folderList.items();
        QSignalSpy rebuilt(&f.room.rebuilder, &PlayListRebuilder::rebuilt);

        // A rebuild in progress shows the hourglass.
        f.room.gate.hold();
        f.room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(f.room.gate.waitUntilHeld());
        QVERIFY(f.room.pointer.isBusy());
        command(f.room.commands);
        QCOMPARE(f.room.fileList.items(), files);
        QCOMPARE(f.room.folderList.items(), folders);
        f.room.gate.release();
        QVERIFY(f.room.settle());
        QCOMPARE(rebuilt.count(), 1);

        // The hourglass alone decides, whatever set it.
        f.room.pointer.setKind(PointerState::Hourglass);
        command(f.room.commands);
        QVERIFY(!f.room.runner.isBusy());
        QCOMPARE(f.room.fileList.items(), files);
        QCOMPARE(f.room.folderList.items(), folders);
    }
};

QTEST_GUILESS_MAIN(TestListCommands)
#include "test_listcommands.moc"
