/*
 * Tests the shared path helpers through table-driven rows: CleanPath for separator runs,
 * HasOddChars for control characters and broken UTF-8, IsFolder and IsOpenableFile for what a path
 * points at, OpenableBatch against FileChecks::opensForReading, ListContains, IsAcceptedFile and
 * ListFiles. Real files are made in a TestHome through TestTree, including links, a FIFO and names
 * that are not UTF-8. Unreadable modes are set with ModeChange under DacOverrideOff. Expected
 * results come from the tables, from QDirIterator for the listing order, or from the single-file
 * check that the batch must agree with.
 */
#include "PathListModel.h"
#include "TestTree.h"
#include "files/FileChecks.h"
#include "paths/CleanPath.h"
#include "paths/ListContains.h"
#include "paths/OddChars.h"
#include "scan/FileListing.h"
#include "scan/OpenableBatch.h"
#include "support/DacOverrideOff.h"
#include "support/TestHome.h"
#include "trap/TrapError.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// The shared path operations: cleaning, the small file tests, the odd-name
// rule and the listing of a folder's files.
class TestPathOps : public QObject
{
    Q_OBJECT

private slots:
    void cleanPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("doubled inside") << "/music//rock//a.mp3"
                                        << "/music/rock/a.mp3";
        QTest::newRow("leading pair") << "//server/share//x.mp3"
                                      << "/server/share/x.mp3";
        QTest::newRow("single leading") << "/x"
                                        << "/x";
        QTest::newRow("lone separator") << "/"
                                        << "/";
        QTest::newRow("two separators") << "//"
                                        << "/";
        QTest::newRow("empty") << ""
                               << "";
        // At the start of a path any run of separators becomes one, so three leading separators
        // give a single '/'.
        QTest::newRow("three leading and doubled inside") << "///a//b"
                                                          << "/a/b";
        // Inside a path, a run of n separators becomes n/2 rounded up, as if each '//' were
        // replaced by '/' once from left to right: 3 and 4 give 2, and 5 gives 3.
        QTest::newRow("three inside become two") << "a///b"
                                                 << "a//b";
        QTest::newRow("four inside become two") << "a////b"
                                                << "a//b";
        QTest::newRow("five inside become three") << "a/////b"
                                                  << "a///b";
        // A trailing pair becomes one separator, so a folder ending in '/' joined with a name
        // starting with '/' comes out with a single separator.
        QTest::newRow("trailing pair") << "/music//"
                                       << "/music/";
        QTest::newRow("folder joined with its own separator") << "/music//Sub//c.MP3"
                                                              << "/music/Sub/c.MP3";
        QTest::newRow("root joined") << "//a.mp3"
                                     << "/a.mp3";
        QTest::newRow("nothing to do") << "/music/a.mp3"
                                       << "/music/a.mp3";
    }

    void cleanPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, cleaned);
        QCOMPARE(CleanPath(path), cleaned);
    }

    void hasOddChars_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("odd");
        QTest::newRow("plain") << QByteArray("Music") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("question mark") << QByteArray("What?") << false;
        QTest::newRow("accented") << QByteArray("Caf\xc3\xa9 \xc3\x9c") << false;
        QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x8e\xb5 notes") << false;
        // The rows show that codes 0 to 31 and 127 are odd, while 32 is not. The two-byte rows
        // U+0080 and U+009F are odd and U+00A0 is not.
        QTest::newRow("tab") << QByteArray("a\tb") << true;
        QTest::newRow("unit separator 31") << QByteArray("a\x1f") << true;
        QTest::newRow("space 32") << QByteArray("a b") << false;
        QTest::newRow("delete 127") << QByteArray("a\x7f") << true;
        QTest::newRow("U+0080") << QByteArray("a\xc2\x80") << true;
        QTest::newRow("U+009F") << QByteArray("a\xc2\x9f") << true;
        QTest::newRow("U+00A0") << QByteArray("a\xc2\xa0") << false;
        // Malformed UTF-8 of every kind in these rows counts as odd: a lone high byte, a cut-off
        // sequence, an overlong form, an encoded surrogate, and a value past U+10FFFF.
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9") << true;
        QTest::newRow("truncated sequence") << QByteArray("ab\xe2\x82") << true;
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << true;
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80") << true;
        QTest::newRow("beyond U+10FFFF") << QByteArray("a\xf4\x90\x80\x80") << true;
    }

    void hasOddChars()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, odd);
        QCOMPARE(HasOddChars(std::string_view(raw.constData(), raw.size())), odd);
        // Valid names give the same answer as text.
        if (OddChars::isValidUtf8(std::string_view(raw.constData(), raw.size())))
            QCOMPARE(HasOddChars(QString::fromUtf8(raw)), odd);
    }

    // A QString can hold a lone surrogate that no valid UTF-8 produces, and it counts as odd. A
    // proper surrogate pair does not.
    void hasOddCharsOfTextWithLoneSurrogate()
    {
        QVERIFY(HasOddChars(QString(QChar(0xD800)) + QStringLiteral("x")));
        QVERIFY(!HasOddChars(QString::fromUtf8("\xf0\x9f\x8e\xb5")));
    }

    void fileTests()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("t")));
        const QString file = tree.file(QStringLiteral("a.mp3"));
        const QString folder = tree.folder(QStringLiteral("Folder"));
        QVERIFY(tree.link(QStringLiteral("file-link"), file));
        QVERIFY(tree.link(QStringLiteral("folder-link"), folder));
        QVERIFY(tree.link(QStringLiteral("dangling"), tree.path(QStringLiteral("gone"))));
        QVERIFY(tree.fifo(QStringLiteral("pipe.mp3")));

        QVERIFY(IsFolder(folder));
        QVERIFY(IsFolder(folder + QStringLiteral("/")));
        QVERIFY(IsFolder(tree.path(QStringLiteral("folder-link"))));
        QVERIFY(!IsFolder(file));
        // IsFolder follows links, but a dangling link is not a folder.
        QVERIFY(!IsFolder(tree.path(QStringLiteral("dangling"))));
        QVERIFY(!IsFolder(tree.path(QStringLiteral("gone"))));
        QVERIFY(!IsFolder(QString()));
        // An embedded NUL gives false, not the answer for the folder named before the NUL.
        QVERIFY(!IsFolder(folder + QChar(0) + QStringLiteral("x")));

        QVERIFY(IsOpenableFile(file));
        QVERIFY(IsOpenableFile(tree.path(QStringLiteral("file-link"))));
        QVERIFY(!IsOpenableFile(folder));
        QVERIFY(!IsOpenableFile(tree.path(QStringLiteral("dangling"))));
        QVERIFY(!IsOpenableFile(tree.path(QStringLiteral("gone.mp3"))));
        QVERIFY(!IsOpenableFile(QString()));
        // Opening a FIFO for reading would wait for a writer; the test must not.
        QVERIFY(!IsOpenableFile(tree.path(QStringLiteral("pipe.mp3"))));
    }

    void batchOpensAsFileByFile()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("t")));
        // More names than one batch holds, some of which cannot be opened.
        QByteArrayList names;
        // There are 300 names, then missing.mp3 at index 300 and locked.mp3 at index 301. The last
        // entry names a file that does not exist in the other folder.
        for (int i = 0; i < 300; ++i) {
            const QByteArray name = "track " + QByteArray::number(i) + ".mp3";
            tree.file(QString::fromLatin1(name));
            names << name;
        }
        names << "missing.mp3"
              << "locked.mp3";
        tree.file(QStringLiteral("locked.mp3"));
        ModeChange locked(tree.path(QStringLiteral("locked.mp3")), 0);
        DacOverrideOff asUser;
        // faccessat with AT_EACCESS checks with the effective ids, so the locked row is compared
        // with what this system actually allows, not with an assumed denial.
        const bool lockedDenied =
            ::faccessat(AT_FDCWD, QFile::encodeName(tree.path("locked.mp3")).constData(), R_OK, AT_EACCESS) != 0;

        const int dirFd = ::open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(dirFd >= 0);
        // Files of two folders in one go, as the scan hands them over.
        const int otherFd = ::open(QFile::encodeName(home.makeDir(QStringLiteral("other"))).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(otherFd >= 0);
        std::vector<OpenableBatch::File> files;
        for (const QByteArray &n : std::as_const(names))
            files.push_back({dirFd, n.constData()});
        files.push_back({otherFd, "track 1.mp3"});
        OpenableBatch batch;
        std::vector<bool> opened;
        batch.check(files, opened);
        QCOMPARE(opened.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i)
            QVERIFY2(opened[i] == FileChecks::opensForReading(files[i].dirFd, files[i].name), files[i].name);
        QVERIFY(!opened.back());
        ::close(otherFd);
        QVERIFY(opened.front());
        QVERIFY(!opened[300]);
        QCOMPARE(bool(opened[301]), !lockedDenied);
        ::close(dirFd);
    }

    void listContains()
    {
        PathListModel list;
        list.appendMany({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/B.mp3")});
        QVERIFY(ListContains(list, QStringLiteral("/m/a.mp3")));
        // Matching is exact and case-sensitive, with no prefix matches, and an empty list never
        // contains even an empty path.
        QVERIFY(!ListContains(list, QStringLiteral("/m/A.mp3")));
        QVERIFY(!ListContains(list, QStringLiteral("/m/b.mp3")));
        QVERIFY(!ListContains(list, QStringLiteral("/m/a.mp")));
        QVERIFY(!ListContains(PathListModel(), QString()));
    }

    void isAcceptedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "a.mp3" << true;
        // Only a leading '~' or '.' rejects a name; the same characters later in the name are
        // accepted.
        QTest::newRow("tilde first") << "~b.mp3" << false;
        QTest::newRow("tilde inside") << "b~.mp3" << true;
        QTest::newRow("hidden") << ".c.mp3" << false;
        QTest::newRow("dot inside") << "c.d.mp3" << true;
    }

    void isAcceptedFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(IsAcceptedFile(QStringLiteral("/music"), name), accepted);
    }

    void listFilesTakesOnlyOpenableMatchingFiles()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("t")));
        tree.files({QStringLiteral("a.mp3"), QStringLiteral("B.MP3"), QStringLiteral("c.Mp3"),
                    QStringLiteral(".hidden.mp3"), QStringLiteral("~temp.mp3"), QStringLiteral(".mp3"),
                    QStringLiteral("d.mp3.txt"), QStringLiteral("emp3"), QStringLiteral("cover.jpg"),
                    QStringLiteral("What?.mp3"), QStringLiteral("Sub/deep.mp3")});
        tree.folder(QStringLiteral("folder.mp3"));
        QVERIFY(tree.link(QStringLiteral("link.mp3"), tree.path(QStringLiteral("a.mp3"))));
        QVERIFY(tree.link(QStringLiteral("dangling.mp3"), tree.path(QStringLiteral("none.mp3"))));
        QVERIFY(tree.link(QStringLiteral("folderlink.mp3"), tree.path(QStringLiteral("Sub"))));
        QVERIFY(tree.fifo(QStringLiteral("x.mp3")));
        QVERIFY(tree.rawFile("caf\xe9.mp3"));

        // The pattern matches regardless of case. Hidden and '~' names and a bare '.mp3' are kept,
        // and a link to a file counts. Folders, links to folders, dangling links, the FIFO, the
        // name that is not UTF-8, d.mp3.txt, emp3 and cover.jpg are left out. Sub/deep.mp3 is
        // missing because only the folder itself is read.
        const QStringList expected{QStringLiteral("a.mp3"),       QStringLiteral("B.MP3"),     QStringLiteral("c.Mp3"),
                                   QStringLiteral(".hidden.mp3"), QStringLiteral("~temp.mp3"), QStringLiteral(".mp3"),
                                   QStringLiteral("What?.mp3"),   QStringLiteral("link.mp3")};
        // The folder must give the same list with and without a trailing '/'.
        for (const QString &folder : {tree.root(), tree.root() + QStringLiteral("/")}) {
            const QStringList names = ListFiles(folder, QStringLiteral("*.mp3"));
            QCOMPARE(QSet<QString>(names.begin(), names.end()), QSet<QString>(expected.begin(), expected.end()));
            QCOMPARE(names.size(), expected.size());
        }
    }

    void listFilesKeepsTheFileSystemsOrder()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("t")));
        for (int i = 0; i < 40; ++i)
            tree.file(QStringLiteral("track %1.mp3").arg(i));
        QStringList listed;
        // QDirIterator gives the file system's order, and ListFiles must return its names in that
        // same order, unsorted.
        QDirIterator it(tree.root(), QDir::Files);
        while (it.hasNext())
            listed << it.nextFileInfo().fileName();
        QCOMPARE(ListFiles(tree.root(), QStringLiteral("*.mp3")), listed);
    }

    void listFilesPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        const QStringList all{"a.mp3", "b.MP3", "readme", "c.ogg"};
        // *.* also takes readme, which has no dot, and ?.mp3 takes b.MP3, so patterns ignore case.
        QTest::newRow("every file") << "*.*" << all;
        QTest::newRow("one extension") << "*.ogg" << QStringList{"c.ogg"};
        QTest::newRow("question mark") << "?.mp3" << QStringList{"a.mp3", "b.MP3"};
    }

    void listFilesPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("t")));
        tree.files({"a.mp3", "b.MP3", "readme", "c.ogg"});
        QStringList got = ListFiles(tree.root(), pattern);
        // Both sides are sorted because the order is checked in its own test.
        got.sort();
        names.sort();
        QCOMPARE(got, names);
    }

    void listFilesOfMissingFolderIsEmpty()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("t")));
        const QString file = tree.file(QStringLiteral("a.mp3"));
        // A missing folder, a path that is a file, and an empty folder all give an empty list
        // without throwing; only an unreadable folder throws.
        QVERIFY(ListFiles(tree.path(QStringLiteral("gone")), QStringLiteral("*.mp3")).isEmpty());
        QVERIFY(ListFiles(file, QStringLiteral("*.mp3")).isEmpty());
        QVERIFY(ListFiles(tree.folder(QStringLiteral("empty")), QStringLiteral("*.mp3")).isEmpty());
    }

    void listFilesOfUnreadableFolderThrows()
    {
        TestHome home;
        TestTree tree(home.makeDir(QStringLiteral("t")));
        tree.file(QStringLiteral("locked/a.mp3"));
        const QString locked = tree.path(QStringLiteral("locked"));
        ModeChange mode(locked, 0);
        DacOverrideOff asUser;
        if (!listingDenied(locked))
            QSKIP("chmod 000 does not deny a listing here (root keeps its read override)");
        QVERIFY_THROWS_EXCEPTION(TrapError, ListFiles(locked, QStringLiteral("*.mp3")));
    }
};

QTEST_GUILESS_MAIN(TestPathOps)
#include "test_pathops.moc"
