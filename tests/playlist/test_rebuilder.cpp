/*
 * Drives PlayListRebuilder inside a ListRoom, which holds the file, folder and play lists, a
 * ListJobRunner, a listing gate and a box recorder. CorrelateListviewsWrapper asks for a rebuild.
 * The gate can hold the worker's listing so the test can inspect the state partway through, then
 * release it and wait on the rebuilt signal or on room.settle(). The tests fix these rules: the
 * work runs off the calling thread, and the play list is swapped only at the end. Requests made
 * during a rebuild collapse into one later run that reads the lists as they are then. Busy stays
 * on until the queue is empty, and boxes open on the calling thread.
 */
#include "ListRoom.h"
#include "support/StalledShare.h"
#include "TestTree.h"
#include "scan/FileListing.h"
#include "support/TestHome.h"
#include "trap/ErrorTrap.h"
#include "trap/TrapError.h"

#include <QtTest>

// The rebuild as the window runs it: on the worker, one at a time, swapped
// in and reported on the window's thread.
class TestRebuilder : public QObject
{
    Q_OBJECT

private slots:
    void rebuildRunsOnTheWorkerAndSwapsInAtTheEnd()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("M")));
        tree.files({"a.mp3", "Sub/b.mp3"});
        ListRoom room;
        room.fileList.appendMany({"/one.mp3", "/two.mp3"});
        room.folderList.append(tree.root());
        room.playList.replace({"/previous.mp3", "/other.mp3"});
        // The current position set here is checked twice: unchanged while the rebuild is held, and
        // reset to 1 once the new list is swapped in.
        room.playList.setCurrent(2);
        QSignalSpy rebuilt(&room.rebuilder, &PlayListRebuilder::rebuilt);

        room.gate.hold();
        room.rebuilder.CorrelateListviewsWrapper();
        // Waits until the worker has reached the held listing, so the checks below see a rebuild
        // in progress.
        QVERIFY(room.gate.waitUntilHeld());
        // Meanwhile playback still draws from the previous list.
        QVERIFY(room.runner.isBusy());
        QVERIFY(room.rebuilder.isBusy());
        QCOMPARE(room.playList.items(), (QStringList{"/previous.mp3", "/other.mp3"}));
        QCOMPARE(room.playList.current(), 2);
        // The listing ran on a thread other than the test's own.
        QVERIFY(room.gate.lastThread() != QThread::currentThread());

        room.gate.release();
        QVERIFY(rebuilt.wait(10000));
        // The file-list items come first, then the folder's tree.
        QCOMPARE(room.playList.items(),
                 (QStringList{"/one.mp3", "/two.mp3", tree.path("a.mp3"), tree.path("Sub/b.mp3")}));
        QCOMPARE(room.playList.current(), 1);
        QVERIFY(!room.runner.isBusy());
        QVERIFY(!room.rebuilder.isBusy());
        QVERIFY(room.boxes.shown.isEmpty());
    }

    // Three requests made while the first rebuild is held, with lists changed between them, must
    // produce one more rebuild that sees every change.
    void requestsDuringARebuildRunOnceAfterwardsWithTheNewerLists()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("M")));
        tree.files({"A/a.mp3", "B/b.mp3"});
        ListRoom room;
        room.folderList.append(tree.path("A"));
        QSignalSpy rebuilt(&room.rebuilder, &PlayListRebuilder::rebuilt);

        room.gate.hold();
        room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(room.gate.waitUntilHeld());
        room.folderList.append(tree.path("B"));
        room.rebuilder.CorrelateListviewsWrapper();
        room.fileList.append("/late.mp3");
        room.rebuilder.CorrelateListviewsWrapper();
        room.rebuilder.CorrelateListviewsWrapper();
        // The first rebuild read its lists when it started.
        QCOMPARE(room.gate.calls(), 1);

        room.gate.release();
        QVERIFY(room.settle());
        // Two rebuilds in all: the held one, and one for the three requests made meanwhile.
        QCOMPARE(rebuilt.count(), 2);
        // One listing for the first rebuild (A), two for the one after (A, B).
        QCOMPARE(room.gate.calls(), 3);
        // The second rebuild sees the late file and folder B, which were added after the first
        // rebuild had read its lists.
        QCOMPARE(room.playList.items(), (QStringList{"/late.mp3", tree.path("A/a.mp3"), tree.path("B/b.mp3")}));
        QVERIFY(!room.runner.isBusy());
    }

    void busyLastsUntilTheLastQueuedJob()
    {
        TestHome home;
        ListRoom room;
        room.folderList.append(home.makeDir(QStringLiteral("M")));
        QList<bool> changes;
        connect(&room.runner, &ListJobRunner::busyChanged, this, [&](bool busy) { changes << busy; });
        room.gate.hold();
        room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(room.gate.waitUntilHeld());
        room.rebuilder.CorrelateListviewsWrapper();
        room.gate.release();
        QVERIFY(room.settle());
        // busyChanged fires only twice, so busy does not drop between the held job and the queued
        // one.
        QCOMPARE(changes, (QList<bool>{true, false}));
    }

    // A folder that stops answering is left out of the rebuild and named
    // once; the other folders' files play.
    void aFolderThatDoesNotAnswerIsLeftOut()
    {
        TestHome home;
        const QString served = home.makeDir(QStringLiteral("served"));
        TestTree tree(served);
        tree.files({"Good/g.mp3", "stall-list-Hung/h.mp3", "Late/l.mp3"});
        // The served tree is mounted at home/share through the StalledShare helper. The test
        // relies on the listing of the stall-list-Hung folder not answering there.
        StalledShare share(served, home.path() + QStringLiteral("/share"));
        if (!share.isMounted())
            QSKIP("FUSE cannot be mounted here");
        ListRoom room;
        PlayListBuilder builder;
        builder.setStillMs(300);
        // The configured builder replaces the rebuilder's default one.
        room.rebuilder.setBuilder(builder);
        const QString hung = share.path(QStringLiteral("stall-list-Hung"));
        room.folderList.appendMany({share.path(QStringLiteral("Good")), hung, share.path(QStringLiteral("Late"))});
        QSignalSpy rebuilt(&room.rebuilder, &PlayListRebuilder::rebuilt);

        room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(rebuilt.wait(10000));
        QCOMPARE(room.playList.items(),
                 (QStringList{share.path(QStringLiteral("Good/g.mp3")), share.path(QStringLiteral("Late/l.mp3"))}));
        // One notice, made of PlayListRebuilder::NotAnswering followed by the folder's path, and
        // no error box.
        QCOMPARE(room.boxes.notices(), QStringList{QLatin1String(PlayListRebuilder::NotAnswering) + hung});
        QVERIFY(room.boxes.errors().isEmpty());

        // A second rebuild again plays the two answering folders, and the notice count stays at 1,
        // so the folder is named only once.
        room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(rebuilt.wait(10000));
        QCOMPARE(room.playList.count(), 2);
        QCOMPARE(room.boxes.notices().size(), 1);
    }

    void errorBoxesAreShownOnTheWindowsThread()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("M")));
        tree.files({"Good/g.mp3", "Bad/x.mp3"});
        ListRoom room;
        const QString bad = tree.path("Bad");
        room.rebuilder.setBuilder(PlayListBuilder([bad](const QString &folder, const QString &pattern) {
            if (folder == bad)
                throw TrapError("Device unavailable");
            return ListFiles(folder, pattern);
        }));
        room.folderList.appendMany({tree.path("Bad"), tree.path("Good")});
        QThread *boxThread = nullptr;
        bool busyWhileOpen = false;
        // Runs while the box is open, recording the thread it opens on and whether the runner is
        // still busy then.
        room.boxes.whileOpen = [&] {
            boxThread = QThread::currentThread();
            busyWhileOpen = room.runner.isBusy();
        };
        QSignalSpy rebuilt(&room.rebuilder, &PlayListRebuilder::rebuilt);

        room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(rebuilt.wait(10000));
        // The box text carries the thrown message, the location line with
        // PlayListBuilder::LineListFiles, and ErrorTrap::SupportAddress.
        QCOMPARE(
            room.boxes.errors(),
            QStringList{QStringLiteral("Device unavailable\r\nin Quenbrook2021/08/31.Main.CorrelateListviewsWrapper "
                                       "at line %1\r\rPlease email screenshot of this message to %2")
                            .arg(PlayListBuilder::LineListFiles)
                            .arg(QLatin1String(ErrorTrap::SupportAddress))});
        QCOMPARE(boxThread, QThread::currentThread());
        // The runner is still busy while the box is open, so the job counts as finished only after
        // its boxes are shown.
        QVERIFY(busyWhileOpen);
        QVERIFY(!room.runner.isBusy());
        QCOMPARE(room.playList.items(), QStringList{tree.path("Good/g.mp3")});
    }

    void aRunnerGoingAwayStopsItsWork()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("M")));
        tree.files({"a.mp3"});
        auto room = std::make_unique<ListRoom>();
        room->folderList.append(tree.root());
        room->gate.hold();
        room->rebuilder.CorrelateListviewsWrapper();
        room->rebuilder.CorrelateListviewsWrapper();
        QVERIFY(room->gate.waitUntilHeld());
        // The test keeps a copy of the gate, so the call count can be read after the room is gone.
        ListingGate gate = room->gate;
        gate.release();
        // Must neither hang nor touch the lists after they are gone.
        room.reset();
        // Only the held listing ran: the queued second request never started once the room was
        // destroyed.
        QCOMPARE(gate.calls(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRebuilder)
#include "test_rebuilder.moc"
