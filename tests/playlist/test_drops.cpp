/*
 * Checks how dropped data turns into paths and what a drop on either list adds. DroppedPaths and
 * OffersFiles are fed raw MIME payloads. The drop tests build a TestTree under the room's home,
 * drop a mix of files, folders and odd paths, settle the runner, and compare both lists with the
 * play list. The held gate shows that a drop of files alone lands while a rebuild is still
 * running.
 */
#include "AddRoom.h"
#include "TestTree.h"
#include "drop/DroppedPaths.h"

#include <QMimeData>
#include <QFile>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

// What a drag offers, and what a drop on either list adds.
class TestDrops : public QObject
{
    Q_OBJECT

private slots:
    void droppedPathsAreTheLocalFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("paths");
        // Only the uri-list format counts; a path sent as plain text yields nothing.
        QTest::newRow("plain text") << "text/plain" << QByteArray("/m/a.mp3") << QStringList{};
        QTest::newRow("web address only")
            << "text/uri-list" << QByteArray("https://example.org/a.mp3\r\n") << QStringList{};
        QTest::newRow("two files in order") << "text/uri-list" << QByteArray("file:///m/b.mp3\r\nfile:///m/a.mp3\r\n")
                                            << QStringList{"/m/b.mp3", "/m/a.mp3"};
        // Percent escapes are decoded, multi-byte UTF-8 included, and %23 comes back as a '#'
        // inside the name.
        QTest::newRow("escaped characters")
            << "text/uri-list" << QByteArray("file:///m/My%20Song%20%231.mp3\r\nfile:///m/%C3%A9t%C3%A9\r\n")
            << QStringList{"/m/My Song #1.mp3", QString::fromUtf8("/m/\xC3\xA9t\xC3\xA9")};
        QTest::newRow("web addresses left out")
            << "text/uri-list" << QByteArray("http://example.org/x.mp3\r\nfile:///m/a.mp3\r\n")
            << QStringList{"/m/a.mp3"};
        // A line starting with '#' is skipped as a comment.
        QTest::newRow("comment lines") << "text/uri-list" << QByteArray("# from a file manager\r\nfile:///m/a\r\n")
                                       << QStringList{"/m/a"};
    }

    void droppedPathsAreTheLocalFiles()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, paths);
        QMimeData data;
        data.setData(format, payload);
        QCOMPARE(DroppedPaths(&data), paths);
        // OffersFiles is true exactly when at least one local path comes through.
        QCOMPARE(OffersFiles(&data), !paths.isEmpty());
    }

    // Files stay where they stood in the drop, around the files of the
    // folders; a path that cannot be looked at is skipped.
    // A dropped file joins as dropped, whatever its type; a dropped folder
    // gives what the music rule takes; pipes, devices and the kernel's own
    // files are passed over without a word.
    void fileListDropKeepsTheDropsOrder()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("D")));
        const QString loose = tree.file("loose.txt");
        tree.files({"F/one.wav", "F/Sub/two.mp3"});
        const QString pipe = tree.path("pipe");
        // The FIFO is made directly; its mode does not matter, since the drop must pass it over by
        // its type.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        r.room.fileList.append("/before.mp3");

        // loose is dropped first and last, to show that duplicates are kept and the drop's order
        // is held.
        r.drops.dropOnFileList({loose, tree.path("F"), tree.path("missing.mp3"), pipe, QStringLiteral("/dev/zero"),
                                QStringLiteral("/proc"), QStringLiteral("/sys/kernel"), loose});
        QVERIFY(r.room.settle());
        // F adds only Sub/two.mp3 under the MP3 rule, at F's place in the drop; the missing path,
        // the pipe, /dev/zero, /proc and /sys/kernel add nothing.
        QCOMPARE(r.room.fileList.items(), (QStringList{"/before.mp3", loose, tree.path("F/Sub/two.mp3"), loose}));
        QCOMPARE(r.rebuilt.count(), 1);
        // The play list is the file list alone, since the folder list is empty.
        QCOMPARE(r.room.playList.items(), r.room.fileList.items());
        QVERIFY(r.room.boxes.shown.isEmpty());

        // Only the rebuilder's rule changes, and the drop's walk of F follows it, now taking
        // one.wav as well.
        r.room.rebuilder.setMusicRule(MusicRule::AllAudio);
        r.drops.dropOnFileList({tree.path("F")});
        QVERIFY(r.room.settle());
        // mid(4) skips the four entries left by the first drop; F's own file comes before the file
        // in F/Sub.
        QCOMPARE(r.room.fileList.items().mid(4), (QStringList{tree.path("F/one.wav"), tree.path("F/Sub/two.mp3")}));
    }

    void fileListDropOfFilesOnlyShowsAtOnce()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("D")));
        const QString a = tree.file("a.mp3");
        // Holds the next listing so that a rebuild is waiting on the worker during the drop.
        r.room.gate.hold();
        r.room.folderList.append(tree.root());
        r.room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(r.room.gate.waitUntilHeld());

        // Nothing to walk, so a running rebuild does not hold the files back.
        r.drops.dropOnFileList({a, tree.path("gone")});
        // The file list changes before the gate is released, and the missing path gone is skipped.
        QCOMPARE(r.room.fileList.items(), QStringList{a});
        r.room.gate.release();
        QVERIFY(r.room.settle());
        QCOMPARE(r.rebuilt.count(), 2);
        // a appears twice, once as a file entry and once found under the root entry; the two
        // rebuilds are the held one and the drop's own.
        QCOMPARE(r.room.playList.items(), (QStringList{a, a}));
    }

    void folderListDropTakesFoldersAsEntriesAndFilesForTheFileList()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("D")));
        tree.files({"A/a.mp3", "B/b.mp3"});
        const QString loose = tree.file("loose.mp3");

        r.drops.dropOnFolderList(
            {tree.path("A"), loose, tree.path("nowhere"), tree.path("B") + QLatin1Char('/'), loose});
        // Folders become entries with one trailing '/', the missing path is dropped, and files go
        // to the file list instead, both copies kept.
        QCOMPARE(r.room.folderList.items(), (QStringList{tree.path("A/"), tree.path("B/")}));
        QCOMPARE(r.room.fileList.items(), (QStringList{loose, loose}));
        QVERIFY(r.room.settle());
        QCOMPARE(r.rebuilt.count(), 1);
        // The file list's entries precede the files found through the folder entries.
        QCOMPARE(r.room.playList.items(), (QStringList{loose, loose, tree.path("A/a.mp3"), tree.path("B/b.mp3")}));
    }
};

QTEST_GUILESS_MAIN(TestDrops)
#include "test_drops.moc"
