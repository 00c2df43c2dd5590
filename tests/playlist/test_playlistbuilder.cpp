/*
 * Checks PlayListBuilder::build, which turns a file list and a folder list into a play list and a
 * list of error-box texts. Each test makes a throwaway tree under a TestHome and builds it, either
 * with the default folder listing or with a listing function passed to the constructor. It then
 * compares playList.toStringList() and errorBoxes with the expected values. The tests pin down the
 * order rules: file-list items come first and unchanged, then each folder entry's tree in entry
 * order, and each tree gives its own files before going level by level. They also cover names that
 * are skipped, entries that overlap, a scan that must match a plain listing, and a listing that
 * throws.
 */
#include "TestTree.h"
#include "rebuild/PlayListBuilder.h"
#include "scan/FileListing.h"
#include "support/DacOverrideOff.h"
#include "support/TestHome.h"
#include "trap/ErrorTrap.h"
#include "trap/TrapError.h"

#include <QtTest>

// Building the play list from the file list and the folder list.
class TestPlayListBuilder : public QObject
{
    Q_OBJECT

private slots:
    void fileListFirstUnchangedThenEachFolderTree()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("M")));
        tree.files({"Rock/a.mp3", "Rock/Live/b.mp3", "Jazz/c.mp3"});
        // A plain file in the root, so that one folder entry can name a file instead of a folder.
        tree.file(QStringLiteral("note.txt"));
        // File-list items go in as they are: not cleaned, not tested, duplicates kept.
        const QStringList files{tree.path("Rock//a.mp3"), "/nowhere/gone.mp3", tree.path("Rock//a.mp3"),
                                "relative.mp3"};
        // The folder entries mix a real folder, an empty string, a folder that does not exist, a
        // file, and a folder with a trailing slash. The expected list shows that only Jazz and
        // Rock add files, and that Rock's paths come out without the slash.
        const QStringList folders{tree.path("Jazz"), QString(), tree.path("gone"), tree.path("note.txt"),
                                  tree.path("Rock/")};

        const PlayListBuild built = PlayListBuilder().build(files, folders);
        // Expected order: the four file-list items exactly as given, then Jazz's tree, then
        // Rock's. Rock/a.mp3 comes before Rock/Live/b.mp3 because a folder's own files come before
        // its subfolders.
        QCOMPARE(built.playList.toStringList(),
                 files + (QStringList{tree.path("Jazz/c.mp3"), tree.path("Rock/a.mp3"), tree.path("Rock/Live/b.mp3")}));
        // Entries that are missing, empty or a file raise no error box; they simply contribute
        // nothing.
        QVERIFY(built.errorBoxes.isEmpty());
    }

    void emptyListsGiveAnEmptyPlayList()
    {
        // With nothing to read there is nothing to report either.
        const PlayListBuild built = PlayListBuilder().build({}, {});
        QVERIFY(built.playList.toStringList().isEmpty());
        QVERIFY(built.errorBoxes.isEmpty());
    }

    void tildeAndHiddenFilesAreLeftOut()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("Music")));
        // Of these names, only a.mp3, Sub/c.MP3 and .Hidden/e.mp3 are expected back. Names
        // starting with ~ or a dot are dropped, the extension is matched in any case, and
        // f.mp3.bak does not count as an mp3.
        tree.files({"a.mp3", "~b.mp3", ".c.mp3", "Sub/c.MP3", "Sub/~d.Mp3", ".Hidden/e.mp3", "f.mp3.bak"});
        // A name that is not valid UTF-8 and a FIFO named like an mp3 are added; the expected set
        // shows that neither is taken.
        QVERIFY(tree.rawFile("bad\xff.mp3"));
        QVERIFY(tree.fifo("x.mp3"));

        const PlayListBuild built = PlayListBuilder().build({}, {tree.root() + QLatin1Char('/')});
        // Files in a hidden folder are taken: only hidden files are left out.
        const QStringList playList = built.playList.toStringList();
        // Compared as a set because the order within a level is not fixed here. Only the first
        // item, a file of the entry itself, is pinned below.
        QCOMPARE(QSet<QString>(playList.begin(), playList.end()),
                 (QSet<QString>{tree.path("a.mp3"), tree.path("Sub/c.MP3"), tree.path(".Hidden/e.mp3")}));
        QCOMPARE(built.playList.toStringList().first(), tree.path("a.mp3"));
        // The size check rules out duplicates, which the set comparison would hide.
        QCOMPARE(built.playList.toStringList().size(), 3);
    }

    // Each row lists folder entries relative to the tree root, with how often each file must
    // appear. Overlapping entries are not merged: every entry is expanded in full.
    void folderEntriesOverlapping_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("timesA");
        QTest::addColumn<int>("timesSub");
        QTest::addColumn<int>("timesB");
        QTest::newRow("A and B") << QStringList{"A", "B"} << 1 << 1 << 1;
        QTest::newRow("A and A/Sub") << QStringList{"A", "A/Sub"} << 1 << 2 << 0;
        // The empty entry gives the tree root, so it covers A, A/Sub and B once, and A/Sub is then
        // added a second time.
        QTest::newRow("D and A/Sub") << QStringList{"", "A/Sub"} << 1 << 2 << 1;
        // Naming A twice doubles A and also its nested Sub, which is why timesSub is 2 while B
        // never appears.
        QTest::newRow("A twice") << QStringList{"A", "A"} << 2 << 2 << 0;
    }

    void folderEntriesOverlapping()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, timesA);
        QFETCH(int, timesSub);
        QFETCH(int, timesB);
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("D")));
        tree.files({"A/a1.mp3", "A/a2.mp3", "A/Sub/s1.mp3", "A/Sub/Deeper/s2.mp3", "B/b1.mp3"});
        QStringList folders;
        for (const QString &e : entries)
            folders << tree.path(e);

        const PlayListBuild built = PlayListBuilder().build({}, folders);
        QCOMPARE(built.playList.toStringList().count(tree.path("A/a1.mp3")), timesA);
        QCOMPARE(built.playList.toStringList().count(tree.path("A/a2.mp3")), timesA);
        QCOMPARE(built.playList.toStringList().count(tree.path("A/Sub/s1.mp3")), timesSub);
        QCOMPARE(built.playList.toStringList().count(tree.path("A/Sub/Deeper/s2.mp3")), timesSub);
        QCOMPARE(built.playList.toStringList().count(tree.path("B/b1.mp3")), timesB);
        // The total equals the sum of the expected counts, so no file outside these five appears.
        QCOMPARE(built.playList.toStringList().size(), 2 * timesA + 2 * timesSub + timesB);
    }

    void filesFollowTheFolderSetsOrder()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        tree.files({"top.mp3", "A/a.mp3", "B/b.mp3", "A/A1/a1.mp3", "B/B1/b1.mp3"});
        const PlayListBuild built = PlayListBuilder().build({}, {tree.root()});
        // The entry's own files, then level by level.
        QCOMPARE(built.playList.toStringList().size(), 5);
        QCOMPARE(built.playList.toStringList().first(), tree.path("top.mp3"));
        // The second level, A/a.mp3 and B/b.mp3, is compared as a set because its order is not
        // fixed.
        const QSet<QString> second{built.playList.toStringList().at(1), built.playList.toStringList().at(2)};
        QCOMPARE(second, (QSet<QString>{tree.path("A/a.mp3"), tree.path("B/b.mp3")}));
        // The third level must follow the second level's order. For example, if A/a.mp3 is second,
        // then A/A1/a1.mp3 is fourth and B/B1/b1.mp3 is fifth; otherwise the two are swapped.
        const bool aFirst = built.playList.toStringList().at(1) == tree.path("A/a.mp3");
        QCOMPARE(built.playList.toStringList().at(3), aFirst ? tree.path("A/A1/a1.mp3") : tree.path("B/B1/b1.mp3"));
        QCOMPARE(built.playList.toStringList().at(4), aFirst ? tree.path("B/B1/b1.mp3") : tree.path("A/A1/a1.mp3"));
    }

    // The builder's default scan must give exactly what the same build gives with the plain
    // ListFiles listing. This holds for both the play list and the error boxes, across a tree full
    // of awkward cases.
    void readingDuringTheScanGivesWhatListingAfterwardsGives()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        // A folder with 150 files, so that the scan has many entries in one folder.
        for (int i = 0; i < 150; ++i)
            tree.file(QStringLiteral("Big/t%1.mp3").arg(i));
        tree.files({"a.mp3", "b.MP3", "~c.mp3", ".d.mp3", "e.txt", "Sub/f.mp3", "Sub/Deep/g.mp3", "What?/h.mp3",
                    "locked.mp3", "Unlisted/i.mp3", "Unlisted/Below/j.mp3"});
        // A link to a file, and a link from Sub back to the root. The check is only that both ways
        // agree, and that the build ends despite the loop.
        QVERIFY(tree.link(QStringLiteral("link.mp3"), tree.path("a.mp3")));
        QVERIFY(tree.link(QStringLiteral("Sub/up"), tree.root()));
        QVERIFY(tree.fifo(QStringLiteral("x.mp3")));
        QVERIFY(tree.rawFile("bad\xff.mp3"));
        // Mode 0 makes locked.mp3 unreadable and Unlisted unlistable. These ModeChange guards,
        // like the DacOverrideOff guard after them, stay in effect until the test returns.
        ModeChange lockedFile(tree.path("locked.mp3"), 0);
        ModeChange lockedFolder(tree.path("Unlisted"), 0);
        DacOverrideOff asUser;

        // The root entry already contains Sub and Unlisted, so these entries overlap as in
        // folderEntriesOverlapping.
        const QStringList folders{tree.root() + QLatin1Char('/'), tree.path("Sub"), tree.path("Unlisted")};
        const PlayListBuild scanned = PlayListBuilder().build({}, folders);
        const PlayListBuild listed = PlayListBuilder(&ListFiles).build({}, folders);
        QCOMPARE(scanned.playList.toStringList(), listed.playList.toStringList());
        QCOMPARE(scanned.errorBoxes, listed.errorBoxes);
        QVERIFY(scanned.playList.toStringList().contains(tree.path("Big/t149.mp3")));
        QVERIFY(scanned.playList.toStringList().contains(tree.path("Sub/Deep/g.mp3")));
        // The FIFO named x.mp3 is never taken.
        QVERIFY(!scanned.playList.toStringList().contains(tree.path("x.mp3")));
        // Guarded by listingDenied, so that this check only runs where mode 0 really blocks the
        // listing.
        if (listingDenied(tree.path("Unlisted")))
            QVERIFY(!scanned.playList.toStringList().contains(tree.path("locked.mp3")));
    }

    void aFailingListingShowsTheRebuildsBoxAndGoesOn()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        tree.files({"Good/g.mp3", "Bad/x.mp3", "Bad/Below/y.mp3"});
        const QString bad = tree.path("Bad");
        // The listing function throws TrapError for the Bad folder only; every other folder,
        // Bad/Below included, goes to ListFiles.
        const PlayListBuilder builder([bad](const QString &folder, const QString &pattern) {
            if (folder == bad)
                throw TrapError("Device unavailable");
            return ListFiles(folder, pattern);
        });

        const PlayListBuild built = builder.build({"/f.mp3"}, {tree.path("Bad"), tree.path("Good")});
        // Bad's own file is lost, but Bad/Below/y.mp3 still appears: the failure costs only that
        // one folder's listing, and the subfolders are still reached. The build then goes on to
        // Good.
        QCOMPARE(built.playList.toStringList(), (QStringList{"/f.mp3", tree.path("Bad/Below/y.mp3"), tree.path("Good/g.mp3")}));
        // Exactly one box, whose text is built by ErrorTrap::boxText from the thrown message, the
        // fixed names and PlayListBuilder::LineListFiles.
        QCOMPARE(built.errorBoxes,
                 QStringList{ErrorTrap::boxText(QStringLiteral("Device unavailable"), QStringLiteral("Quenbrook"),
                                                QStringLiteral("Main"), QStringLiteral("CorrelateListviewsWrapper"),
                                                PlayListBuilder::LineListFiles)});
        // Also checks the raw text of the location line that boxText puts into the box.
        QVERIFY(built.errorBoxes.first().contains(
            QStringLiteral("\r\nin Quenbrook2021/08/31.Main.CorrelateListviewsWrapper at line ")));
    }
};

QTEST_GUILESS_MAIN(TestPlayListBuilder)
#include "test_playlistbuilder.moc"
