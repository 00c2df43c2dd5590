/*
 * Checks the recursive folder scan GetSubDirectories2016, which extends a list of entry paths
 * ending in '/' in place with their sub-folders and reports problems into a CollectedErrors. Each
 * test builds a throwaway tree under a TestHome with TestTree, runs the scan, and compares the
 * result with an order worked out separately from TestTree::listedFolders, or with a set where the
 * order is left to the file system. Other tests call the scan's building blocks directly:
 * DirectoryReader for a folder deleted during a read, DescentRule for the trash and root rules,
 * and FolderId to tell real folders apart when symbolic links give them several paths.
 */
#include "TestTree.h"
#include "rebuild/CollectedErrors.h"
#include "scan/DescentRule.h"
#include "scan/DirectoryReader.h"
#include "scan/FolderScan.h"
#include "support/DacOverrideOff.h"
#include "support/TestHome.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the scan on a single entry and returns the extended list. Errors are only logged, so tests
// that must see no errors call GetSubDirectories2016 themselves and check the texts.
QStringList scan(const QString &entry, bool deeper = true)
{
    CollectedErrors errors;
    QStringList set{entry};
    GetSubDirectories2016(set, deeper, errors);
    // Printing the errors helps explain a failed comparison later without turning every reported
    // error into a test failure.
    if (!errors.texts().isEmpty())
        qWarning() << errors.texts();
    return set;
}

// The breadth-first order worked out level by level from the file system's
// own listing order: the entry, then each folder's sub-folders grouped by
// parent in the parents' order.
QStringList breadthFirst(const QString &entry, bool deeper)
{
    QStringList out{entry};
    QStringList level{entry};
    while (!level.isEmpty()) {
        QStringList next;
        // Parents are taken in the order they were added, so sub-folders stay grouped by parent.
        // Every path ends with '/', so a child is its parent plus its name plus '/'.
        for (const QString &parent : level) {
            for (const QString &name : TestTree::listedFolders(parent))
                next << parent + name + QLatin1Char('/');
        }
        out << next;
        // With deeper false the next pass has an empty level and the loop ends, so only the entry
        // and its direct sub-folders are listed. The loop also ends once a level has no
        // sub-folders.
        level = deeper ? next : QStringList();
    }
    return out;
}

// Identifies a folder by its stat result instead of its path. stat follows symbolic links, so two
// paths that lead to one folder give equal ids. A failed stat gives a default-constructed
// FolderId.
FolderId idOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return FolderId::of(st);
}

}

// The recursive folder scan: its order, and which folders it leaves out.
class TestFolderScan : public QObject
{
    Q_OBJECT

private slots:
    void breadthFirstOrder_data()
    {
        QTest::addColumn<bool>("deeper");
        QTest::newRow("all levels") << true;
        QTest::newRow("one level") << false;
    }

    void breadthFirstOrder()
    {
        QFETCH(bool, deeper);
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        for (const char *f : {"A/A1", "A/A2/A21", "B/B1", "C", "D/D1/D11/D111"})
            tree.folder(QLatin1String(f));
        // Entries carry a trailing '/', as every path the scan adds does, so the expected paths
        // can be built by appending names.
        const QString entry = tree.root() + QLatin1Char('/');

        const QStringList got = scan(entry, deeper);
        QCOMPARE(got, breadthFirst(entry, deeper));
        // 12 is the entry plus 11 folders, with intermediate folders made too: A, A1, A2, A21, B,
        // B1, C, D, D1, D11, D111. 5 is the entry plus A, B, C and D.
        QCOMPARE(got.size(), deeper ? 12 : 5);
        // Whatever order the file system lists them in, a level never mixes
        // with the next.
        const auto depth = [&](const QString &p) { return p.mid(entry.size()).count(QLatin1Char('/')); };
        for (qsizetype i = 1; i < got.size(); ++i)
            QVERIFY(depth(got.at(i - 1)) <= depth(got.at(i)));
    }

    // An empty list is a valid input: the scan adds nothing and records no error.
    void emptySetStaysEmpty()
    {
        CollectedErrors errors;
        QStringList set;
        GetSubDirectories2016(set, true, errors);
        QVERIFY(set.isEmpty());
        QVERIFY(errors.texts().isEmpty());
    }

    void entriesStayAndAreExtendedInOrder()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        tree.folder(QStringLiteral("X/X1"));
        tree.folder(QStringLiteral("Y/Y1"));
        CollectedErrors errors;
        const QString x = tree.path(QStringLiteral("X/"));
        const QString y = tree.path(QStringLiteral("Y/"));
        const QString missing = tree.path(QStringLiteral("missing/"));
        // The missing entry sits between two real ones to show that it neither stops the walk nor
        // gets dropped, unlike an unreadable entry further down.
        QStringList set{x, missing, y};
        GetSubDirectories2016(set, true, errors);
        // A missing entry is no folder and stays; entries are walked in order.
        QCOMPARE(set, (QStringList{x, missing, y, x + QStringLiteral("X1/"), y + QStringLiteral("Y1/")}));
    }

    void unreadableFoldersAreRemoved()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        for (const char *f : {"A/A1", "Locked1/Inside", "B/B1", "B/Locked2/Inside", "C"})
            tree.folder(QLatin1String(f));
        ModeChange lock1(tree.path(QStringLiteral("Locked1")), 0);
        ModeChange lock2(tree.path(QStringLiteral("B/Locked2")), 0);
        // Mode 0 removes every permission bit. DacOverrideOff is there so that a run as root can
        // still be denied, and the skip covers systems where the listing is still allowed.
        DacOverrideOff asUser;
        if (!listingDenied(tree.path(QStringLiteral("Locked1"))))
            QSKIP("chmod 000 does not deny a listing here (root keeps its read override)");

        const QString entry = tree.root() + QLatin1Char('/');
        CollectedErrors errors;
        QStringList set{entry};
        GetSubDirectories2016(set, true, errors);
        // Unreadable folders below the entry are dropped without any error text being recorded for
        // them.
        QVERIFY(errors.texts().isEmpty());
        const QStringList expected{entry, entry + "A/", entry + "B/", entry + "C/", entry + "A/A1/", entry + "B/B1/"};
        // The set comparison leaves the order within a level to the file system. The size check
        // catches duplicates that the set would hide, and the entry must still come first.
        QCOMPARE(QSet<QString>(set.begin(), set.end()), QSet<QString>(expected.begin(), expected.end()));
        QCOMPARE(set.size(), expected.size());
        QCOMPARE(set.first(), entry);

        // An entry that cannot be read leaves the set altogether.
        QStringList locked{tree.path(QStringLiteral("Locked1/")), tree.path(QStringLiteral("C/"))};
        // The same errors collector is reused. Locked1/ is removed from the list, and C/ has no
        // sub-folders, so C/ alone remains.
        GetSubDirectories2016(locked, true, errors);
        QCOMPARE(locked, QStringList{tree.path(QStringLiteral("C/"))});
    }

    void linkLoopIsWalkedOnce()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        tree.folder(QStringLiteral("A/A1"));
        tree.folder(QStringLiteral("B"));
        // These are three loops back into the tree: one up to the root, one from A to itself, and
        // a relative link from B into A/A1. Following any of them blindly would repeat folders or
        // never end.
        QVERIFY(tree.link(QStringLiteral("A/A1/up"), tree.root()));
        QVERIFY(tree.link(QStringLiteral("A/self"), tree.path(QStringLiteral("A"))));
        QVERIFY(tree.link(QStringLiteral("B/toA1"), QStringLiteral("../A/A1")));

        const QString entry = tree.root() + QLatin1Char('/');
        const QStringList got = scan(entry);
        // Each real folder once, whichever path reached it first.
        QCOMPARE(got.size(), 4);
        QSet<FolderId> seen;
        for (const QString &p : got)
            seen.insert(idOf(p));
        // As many distinct ids as paths shows that no folder was listed twice under two names.
        QCOMPARE(seen.size(), 4);
        QCOMPARE(got.first(), entry);
        // The links to the entry and to A lead to folders met at a shallower level, so the
        // breadth-first walk always reaches them first by their real path.
        QVERIFY(!got.contains(entry + QStringLiteral("A/self/")));
        QVERIFY(!got.contains(entry + QStringLiteral("A/A1/up/")));
    }

    // A folder removed after it was opened: its reading ends with ENOENT,
    // which the scan takes for a folder gone, whether it went before the
    // first read or between two reads of a long listing.
    void folderRemovedWhileReadIsGone_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("readBefore");
        QTest::newRow("before the first read") << 0 << 0;
        // Far more names than one read of the folder brings in.
        QTest::newRow("between two reads") << 3000 << 1;
    }

    void folderRemovedWhileReadIsGone()
    {
        QFETCH(int, files);
        QFETCH(int, readBefore);
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        const QString folder = tree.folder(QStringLiteral("going"));
        for (int i = 0; i < files; ++i)
            tree.file(QStringLiteral("going/a track with a rather long name, number %1.mp3").arg(i));

        // DirectoryReader is driven directly here, because the removal has to happen between two
        // of its reads.
        DirectoryReader reader(QFile::encodeName(folder).constData());
        QVERIFY(reader.isOpen());
        int read = 0;
        for (; read < readBefore; ++read)
            QVERIFY(reader.next());
        QVERIFY(QDir(folder).removeRecursively());
        // After the removal the reader must stop early and report ENOENT as its read error.
        while (reader.next())
            ++read;
        // read must stay below the number of files, which shows the listing was cut short. qMax
        // keeps the bound at 1 for the empty folder, where read stays 0.
        QVERIFY(read < qMax(files, 1));
        QCOMPARE(reader.readError(), ENOENT);
    }

    void namesDecideWhatIsTaken_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("question mark") << QByteArray("What?") << true;
        QTest::newRow("hidden") << QByteArray(".hidden") << true;
        QTest::newRow("accented") << QByteArray("Caf\xc3\xa9") << true;
        // In a row marked false, neither the folder nor its inner folder may appear, while plain/
        // is still listed.
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << false;
        QTest::newRow("control character") << QByteArray("tab\there") << false;
        QTest::newRow("code 127") << QByteArray("del\x7f") << false;
        QTest::newRow("code 133") << QByteArray("nel\xc2\x85") << false;
        // Under a test folder, .Trash-0 is an ordinary name and gets walked.
        // mountTrashNeedsTheTopOfAMount shows that it only counts as a trash at the top of a
        // mount.
        QTest::newRow("mount trash name below no mount") << QByteArray(".Trash-0") << true;
    }

    void namesDecideWhatIsTaken()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, taken);
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        QVERIFY(tree.rawFolder(name));
        QVERIFY(tree.rawFolder(name + "/inner"));
        tree.folder(QStringLiteral("plain"));

        const QString entry = tree.root() + QLatin1Char('/');
        // This spelling is only looked up when taken is true, so a raw name that does not convert
        // cleanly never reaches the check.
        const QString folder = entry + QString::fromUtf8(name) + QLatin1Char('/');
        const QStringList got = scan(entry);
        const QStringList expected = taken ? QStringList{folder, folder + QStringLiteral("inner/")} : QStringList();
        // The total is the entry, plus plain/, plus 0 or 2: 4 paths for a taken name and 2
        // otherwise, so an untaken name cannot slip in under another spelling.
        QCOMPARE(got.size(), 2 + expected.size());
        QVERIFY(got.contains(entry + QStringLiteral("plain/")));
        for (const QString &p : expected)
            QVERIFY2(got.contains(p), qPrintable(p));
    }

    void userTrashIsLeftAlone()
    {
        TestHome home;
        // The tree is rooted at the test home's data home, so Trash here is where the desktop
        // trash standard puts the user's trash.
        TestTree tree(home.dataHome());
        tree.folder(QStringLiteral("Trash/files/Old album"));
        tree.folder(QStringLiteral("Trash/info"));
        tree.folder(QStringLiteral("music/Album"));
        // The link from music into Trash checks that the trash is recognised as a folder, whatever
        // path leads to it.
        QVERIFY(tree.link(QStringLiteral("music/trash-link"), tree.path(QStringLiteral("Trash"))));

        const QString entry = tree.root() + QLatin1Char('/');
        const QStringList got = scan(entry);
        // Trash and everything beneath it are left out, and so is trash-link.
        QCOMPARE(QSet<QString>(got.begin(), got.end()),
                 (QSet<QString>{entry, entry + "music/", entry + "music/Album/"}));

        // Put in by the caller, it stays, but nothing beneath it is listed.
        const QString trash = tree.path(QStringLiteral("Trash/"));
        QCOMPARE(scan(trash), QStringList{trash});
    }

    // /proc, /sys and /dev read without end and hold no music: as entries they
    // stay but are not walked, and links into them are not followed.
    void kernelFileSystemsAreNeverWalked_data()
    {
        QTest::addColumn<bool>("deeper");
        QTest::newRow("walked") << true;
        QTest::newRow("looked at") << false;
    }
    void kernelFileSystemsAreNeverWalked()
    {
        QFETCH(bool, deeper);
        // These are the kernel's real trees and are not made by the test. Each one given as an
        // entry comes back alone.
        for (const QString entry : {QStringLiteral("/proc/"), QStringLiteral("/sys/"), QStringLiteral("/dev/")})
            QCOMPARE(scan(entry, deeper), QStringList{entry});

        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("music")));
        tree.folder(QStringLiteral("Album"));
        // Each link name is its target without the leading '/' and with '/' turned into '-', so
        // /sys/kernel becomes sys-kernel and /dev/pts becomes dev-pts. None of them may appear in
        // the result.
        for (const char *target : {"/proc", "/sys/kernel", "/dev", "/dev/pts"})
            QVERIFY(tree.link(QString::fromLatin1(target).mid(1).replace(QLatin1Char('/'), QLatin1Char('-')),
                              QString::fromLatin1(target)));
        const QString entry = tree.root() + QLatin1Char('/');
        QCOMPARE(scan(entry, deeper), (QStringList{entry, entry + QStringLiteral("Album/")}));
    }

    void rootAlwaysPasses()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("data")));
        // A trash that is the root itself: the root still passes,
        // while a folder that is the trash does not.
        QVERIFY(tree.link(QStringLiteral("Trash"), QStringLiteral("/")));
        // The trash path here is a link to /, so the trash and the root are the same folder.
        const DescentRule rootTrash(tree.path(QStringLiteral("Trash")));
        QVERIFY(rootTrash.passes(idOf(QStringLiteral("/")), false));
        QVERIFY(rootTrash.passes(idOf(QStringLiteral("/")), true));

        TestTree other(home.makeDir(QStringLiteral("other")));
        const QString trash = other.folder(QStringLiteral("Trash"));
        const DescentRule rule(trash);
        QVERIFY(!rule.passes(idOf(trash), false));
        QVERIFY(rule.passes(idOf(other.root()), false));
        QVERIFY(rule.passes(idOf(QStringLiteral("/")), false));
        // With true, other.root() is refused although it passes with false; the root passes with
        // either value.
        QVERIFY(!rule.passes(idOf(other.root()), true));
    }

    void mountTrashNeedsTheTopOfAMount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("atRoot");
        QTest::newRow(".Trash") << ".Trash" << true;
        QTest::newRow(".Trash-1000") << ".Trash-1000" << true;
        QTest::newRow(".Trash-0") << ".Trash-0" << true;
        // The rows show the rule: .Trash alone, or .Trash- followed by digits. An empty suffix or
        // letters fail, and case matters, as .trash shows.
        QTest::newRow(".Trash-") << ".Trash-" << false;
        QTest::newRow(".Trash-abc") << ".Trash-abc" << false;
        QTest::newRow(".trash") << ".trash" << false;
        QTest::newRow("Trash") << "Trash" << false;
    }

    void mountTrashNeedsTheTopOfAMount()
    {
        QFETCH(QString, name);
        QFETCH(bool, atRoot);
        const QByteArray raw = name.toUtf8();
        const std::string_view view(raw.constData(), raw.size());
        // The root is the top of its mount; only the names are asked about,
        // nothing is created there.
        const int rootFd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(rootFd >= 0);
        // isMountTrash takes an open folder descriptor, not a path, so the answer depends on where
        // that folder sits. At /, the rows marked true count as mount trash.
        QCOMPARE(DescentRule::isMountTrash(view, rootFd), atRoot);
        ::close(rootFd);

        TestHome home;
        const QString nested = home.makeDir(QStringLiteral("a/b"));
        const int nestedFd = ::open(QFile::encodeName(nested).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(nestedFd >= 0);
        // A folder nested inside the test home must give false for every name, even for names that
        // are true at /.
        QVERIFY(!DescentRule::isMountTrash(view, nestedFd));
        ::close(nestedFd);
    }

    void pathsAtTheLengthLimitAreNotWalked()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("R")));
        const QString entry = tree.root() + QLatin1Char('/');
        // A chain of 250-byte names reaching past 4096 bytes. mkpath cannot
        // make paths this long, so each level is made from inside the last.
        const QByteArray longName(250, 'n');
        QStringList levels;
        QString path = entry;
        QVERIFY(::chdir(QFile::encodeName(tree.root()).constData()) == 0);
        while (path.toUtf8().size() < 4096 + 251) {
            QVERIFY(::mkdir(longName.constData(), 0755) == 0);
            QVERIFY(::chdir(longName.constData()) == 0);
            path += QString::fromLatin1(longName) + QLatin1Char('/');
            levels << path;
        }
        // This leaves the deep chain so that the working folder does not stay inside the test
        // tree.
        QVERIFY(::chdir("/") == 0);

        const QStringList got = scan(entry);
        QStringList reachable{entry};
        // Only levels whose path is below 4096 bytes are expected. The first longer level and
        // everything beneath it are dropped, and scan only logs errors, so they do not fail the
        // test.
        for (const QString &level : levels) {
            if (level.toUtf8().size() < 4096)
                reachable << level;
        }
        // This checks that the loop really made levels past the limit, so the final comparison is
        // not met trivially.
        QVERIFY(reachable.size() < levels.size());
        QCOMPARE(got, reachable);
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "test_folderscan.moc"
