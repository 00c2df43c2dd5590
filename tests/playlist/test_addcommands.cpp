/*
 * Drives the four add commands of an AddRoom against a scripted chooser and checks the file list,
 * the folder list, the play list, the remembered start folders and the number of rebuilds that
 * follow. Each test answers the chooser with fixed strings or with paths of a TestTree made under
 * the room's home, runs one or more commands, then settles the runner before reading the play
 * list, since walks and rebuilds finish as queued jobs. breadthFirst derives the expected folder
 * order from the file system's own listing, so the checks hold whatever order readdir yields. The
 * held gate lets one test start a walk while a rebuild is stopped on the worker.
 */
#include "AddRoom.h"
#include "scan/MusicRule.h"
#include "TestTree.h"
#include "settings/SettingsKeys.h"
#include "support/PostedEvents.h"

#include <QtTest>

namespace {

// Each folder of the tree, breadth-first, as the scan sees the file system's
// own order: the root, its sub-folders, then theirs.
QStringList breadthFirst(const QString &root)
{
    // Each folder in out ends with '/', because each child is built as parent + name + '/', so the
    // root must be passed with its trailing separator. For root R/ holding A and B, with A1 under
    // A, out is R/, then R/A/ and R/B/ in listing order, then R/A/A1/; the loop stops when a level
    // yields no sub-folders.
    QStringList out{root};
    QStringList level{root};
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString &parent : std::as_const(level)) {
            for (const QString &name : TestTree::listedFolders(parent))
                next << parent + name + QLatin1Char('/');
        }
        out << next;
        level = next;
    }
    return out;
}

enum Command { AddFiles, AddAllMp3InFolder, AddFolder, AddAllSubfolders };

// Maps the int column of a data row back to a command, since the rows store the enum as an int.
void run(AddRoom &r, int command)
{
    switch (command) {
    case AddFiles:
        r.commands.addFiles();
        break;
    case AddAllMp3InFolder:
        r.commands.addFolderTreeFiles();
        break;
    case AddFolder:
        r.commands.addFolders();
        break;
    case AddAllSubfolders:
        r.commands.addSubfolders();
        break;
    }
}

}

// The four add buttons, answered by a scripted chooser.
class TestAddCommands : public QObject
{
    Q_OBJECT

private slots:
    void addFilesAppendsWhatTheDialogGives_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("appended");
        // Neither cleaned nor tested: the file need not exist nor be an MP3.
        QTest::newRow("one file as returned")
            << QStringList{"/no/such//dir/Notes.TXT"} << QStringList{"/no/such//dir/Notes.TXT"};
        // The dialog's order is kept: c comes before a even though a sorts first.
        QTest::newRow("several cleaned, in the dialog's order")
            << QStringList{"/m//c.mp3", "//m/a.mp3", "/m/b.mp3"} << QStringList{"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"};
        // Duplicates are not merged, so both copies are appended.
        QTest::newRow("the same file twice")
            << QStringList{"/m/a.mp3", "/m/a.mp3"} << QStringList{"/m/a.mp3", "/m/a.mp3"};
        // An empty answer stands for a cancel and appends nothing.
        QTest::newRow("cancel") << QStringList{} << QStringList{};
    }

    void addFilesAppendsWhatTheDialogGives()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, appended);
        AddRoom r;
        // A prior entry shows that the answer is appended after what is already there rather than
        // replacing it.
        r.room.fileList.append("/before.mp3");
        r.choosers.fileAnswers.append(chosen);

        r.commands.addFiles();
        // Exactly one dialog is asked for per call, and its title and filter are compared word for
        // word.
        QCOMPARE(r.choosers.filesAsked.size(), 1);
        QCOMPARE(r.choosers.filesAsked[0].title,
                 QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
        QCOMPARE(r.choosers.filesAsked[0].filter,
                 QStringLiteral("MP3 Files (*.mp3);;Play Lists (*.m3u *.m3u8 *.pls *.xspf)"));
        const QStringList expected = QStringList{"/before.mp3"} + appended;
        QCOMPARE(r.room.fileList.items(), expected);
        // A cancel rebuilds as well.
        QVERIFY(r.room.settle());
        // One rebuild runs on every row, and the play list then matches the file list entry for
        // entry.
        QCOMPARE(r.rebuilt.count(), 1);
        QCOMPARE(r.room.playList.items(), expected);
        QVERIFY(r.room.boxes.shown.isEmpty());
    }

    void cancelRules_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("rebuilds");
        // Only the walk into a folder tree skips its rebuild when cancelled; the other three
        // commands rebuild once even then.
        QTest::newRow("Add MP3 File(s)") << int(AddFiles) << 1;
        QTest::newRow("Add All MP3 File(s) In Folder") << int(AddAllMp3InFolder) << 0;
        QTest::newRow("Add Folder(s)") << int(AddFolder) << 1;
        QTest::newRow("Add All Subfolders In Folder") << int(AddAllSubfolders) << 1;
    }

    void cancelRules()
    {
        QFETCH(int, command);
        QFETCH(int, rebuilds);
        AddRoom r;
        // Both remembered folders are seeded so the test can show that a cancel leaves them as
        // they were.
        r.settings.save(SettingsKeys::LastFolder, QStringLiteral("/was/here"));
        r.settings.save(SettingsKeys::LastFolderDot, QStringLiteral("/was/there"));
        r.room.fileList.append("/f.mp3");
        r.room.folderList.append("/d/");
        // The spy records each busyChanged, so an empty spy means the runner never turned busy.
        QSignalSpy busy(&r.room.runner, &ListJobRunner::busyChanged);

        run(r, command);
        // Each command asks exactly one chooser, for files or for folders, before the cancel takes
        // effect.
        QCOMPARE(r.choosers.filesAsked.size() + r.choosers.foldersAsked.size(), 1);
        QVERIFY(r.room.settle());
        QCOMPARE(r.rebuilt.count(), rebuilds);
        // A cancel with nothing to rebuild never shows the hourglass.
        QCOMPARE(busy.isEmpty(), rebuilds == 0);
        // A cancel leaves both lists exactly as they were.
        QCOMPARE(r.room.fileList.items(), QStringList{"/f.mp3"});
        QCOMPARE(r.room.folderList.items(), QStringList{"/d/"});
        QCOMPARE(r.stored(SettingsKeys::LastFolder), QStringLiteral("/was/here"));
        QCOMPARE(r.stored(SettingsKeys::LastFolderDot), QStringLiteral("/was/there"));
    }

    // "Add All MP3 File(s) In Folder" keeps its own folder; the two folder-list
    // commands share theirs. Each is read when its command runs and written as
    // soon as a folder is chosen, before any walk ends.
    void rememberedStartFolders()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("R")));
        const QString one = tree.folder("One");
        const QString two = tree.folder("Two");
        const QString three = tree.folder("Three");

        // Three answers queued in order, one for each of the three commands below.
        r.choosers.folderAnswers = {one, two, three};
        r.commands.addFolderTreeFiles();
        QCOMPARE(r.choosers.foldersAsked[0].prompt, QStringLiteral("Please select folder:"));
        // With nothing stored yet, the start folder handed to the chooser is empty.
        QCOMPARE(r.choosers.foldersAsked[0].startFolder, QString());
        QCOMPARE(r.stored(SettingsKeys::LastFolder), one);
        // The walk's choice lands in LastFolder only; LastFolderDot is still unset.
        QCOMPARE(r.stored(SettingsKeys::LastFolderDot), QStringLiteral("<absent>"));

        r.commands.addFolders();
        // addFolders does not read LastFolder, so it too starts empty although LastFolder now
        // holds one.
        QCOMPARE(r.choosers.foldersAsked[1].startFolder, QString());
        QCOMPARE(r.stored(SettingsKeys::LastFolderDot), two);

        r.commands.addSubfolders();
        // addSubfolders starts from two, which addFolders wrote, so the two commands share
        // LastFolderDot.
        QCOMPARE(r.choosers.foldersAsked[2].startFolder, two);
        QCOMPARE(r.stored(SettingsKeys::LastFolderDot), three);
        // Lets the queued walk and rebuilds finish before the second round begins.
        QVERIFY(r.room.settle());

        // Read afresh every time, so a value changed meanwhile counts.
        r.settings.save(SettingsKeys::LastFolder, tree.path("Elsewhere"));
        r.commands.addFolderTreeFiles();
        r.commands.addFolders();
        QCOMPARE(r.choosers.foldersAsked[3].startFolder, tree.path("Elsewhere"));
        // addFolders still starts at three, so the change to LastFolder does not reach it.
        QCOMPARE(r.choosers.foldersAsked[4].startFolder, three);
        QCOMPARE(r.choosers.foldersAsked[4].prompt, QStringLiteral("Please select folder:"));
        QVERIFY(r.room.settle());
    }

    void addAllMp3TakesFilesTwoLevelsDown()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("R")));
        // Only deep.mp3 qualifies: the txt, jpg, md and ogg files fail the MP3 rule, and names
        // starting with '~' or '.' are passed over despite their mp3 extension.
        tree.files({"notes.txt", "~temp.mp3", "cover.jpg", "L1/readme.md", "L1/L2/deep.mp3", "L1/L2/.hidden.mp3",
                    "L1/L2/~lock.mp3", "L1/L2/song.ogg"});
        r.choosers.folderAnswers = {tree.root()};

        r.commands.addFolderTreeFiles();
        QVERIFY(r.room.settle());
        // The walk fills the file list, and the rebuild then copies it into the play list.
        QCOMPARE(r.room.fileList.items(), QStringList{tree.path("L1/L2/deep.mp3")});
        QCOMPARE(r.rebuilt.count(), 1);
        QCOMPARE(r.room.playList.items(), QStringList{tree.path("L1/L2/deep.mp3")});
    }

    void theMusicRuleDecidesWhatTheWalksAndTheChooserTake_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("taken");
        // b.MP3 shows that extensions match in any case.
        const QStringList mp3{"a.mp3", "Sub/b.MP3"};
        QTest::newRow("MP3 only") << int(MusicRule::Mp3Only)
                                  << "MP3 Files (*.mp3);;Play Lists (*.m3u *.m3u8 *.pls *.xspf)" << mp3;
        QTest::newRow("all audio")
            << int(MusicRule::AllAudio)
            << "Audio Files (*.mp3 *.flac *.ogg *.oga *.opus *.m4a *.wav *.aif *.aiff *.wv);;"
               "Play Lists (*.m3u *.m3u8 *.pls *.xspf)"
            << mp3
                + QStringList{"c.FLAC", "d.ogg", "Sub/e.oga", "f.Opus", "Sub/g.m4a", "h.wav", "i.AIF", "Sub/j.aiff",
                              "k.wv"};
    }

    // Within a folder the files come extension by extension, in the rule's
    // order, as the rebuild lists them.
    void theMusicRuleDecidesWhatTheWalksAndTheChooserTake()
    {
        QFETCH(int, rule);
        QFETCH(QString, filter);
        QFETCH(QStringList, taken);
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("R")));
        // Besides files each rule can take, the tree holds ones neither takes: wma, mp4 and aac
        // files, a jpg, a name ending in flac.txt, and names starting with '~' or '.'.
        tree.files({"a.mp3", "Sub/b.MP3", "c.FLAC", "d.ogg", "Sub/e.oga", "f.Opus", "Sub/g.m4a", "h.wav", "i.AIF",
                    "Sub/j.aiff", "k.wv", "l.wma", "m.mp4", "n.flac.txt", "cover.jpg", "~o.flac", ".p.opus",
                    "Sub/q.aac"});
        // The commands and the rebuilder each keep their own rule, so both are set.
        r.commands.setMusicRule(MusicRule::Kind(rule));
        r.room.rebuilder.setMusicRule(MusicRule::Kind(rule));
        r.choosers.folderAnswers = {tree.root()};

        // No file answer is scripted; the call is made only to read the filter the chooser is
        // given.
        r.commands.addFiles();
        QCOMPARE(r.choosers.filesAsked.size(), 1);
        QCOMPARE(r.choosers.filesAsked[0].filter, filter);
        r.commands.addFolderTreeFiles();
        QVERIFY(r.room.settle());
        QStringList expected;
        for (const QString &relative : std::as_const(taken))
            expected << tree.path(relative);
        // Sorted so the content can be compared apart from the order, which checkOrder tests on
        // its own.
        expected.sort();
        const MusicRule chosenRule{MusicRule::Kind(rule)};
        // The root's files before those of Sub; within each, by extension.
        const auto checkOrder = [&](const QStringList &items) {
            QStringList sorted = items;
            sorted.sort();
            QCOMPARE(sorted, expected);
            // -1 lets the first file of each folder have any index.
            qsizetype lastExtension = -1;
            bool inSub = false;
            for (const QString &path : items) {
                const bool sub = path.startsWith(tree.path("Sub/"));
                // Once a file from Sub has appeared, no root file may follow.
                QVERIFY(!inSub || sub);
                if (sub != inSub)
                    lastExtension = -1;
                inSub = sub;
                // For i.AIF this gives '*.aif', which is then looked up in the rule's patterns by
                // exact text.
                const QString extension = QStringLiteral("*.") + path.section(QLatin1Char('.'), -1).toLower();
                const qsizetype index = chosenRule.patterns().indexOf(extension);
                // Indexes never fall within a folder; equal indexes allow several files with one
                // extension.
                QVERIFY2(index >= lastExtension, qPrintable(path));
                lastExtension = index;
            }
        };
        checkOrder(r.room.fileList.items());

        // The same tree as a folder-list entry gives the same files.
        r.room.fileList.clear();
        r.room.folderList.append(tree.root() + QLatin1Char('/'));
        // Starts the rebuild directly, with no add command involved.
        r.room.rebuilder.CorrelateListviewsWrapper();
        QVERIFY(r.room.settle());
        checkOrder(r.room.playList.items());
        QVERIFY(r.room.boxes.shown.isEmpty());
    }

    void addAllMp3GoesBreadthFirstAndMatchesAnyCase()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("R")));
        tree.files({"A/A1/deep.mp3", "A/a.Mp3", "B/b.MP3", "top.mp3"});
        r.room.fileList.append("/first.mp3");
        // A trailing separator from the chooser is cleaned away.
        r.choosers.folderAnswers = {tree.root() + QLatin1Char('/')};

        r.commands.addFolderTreeFiles();
        // The walk is queued rather than run inline, so the runner reports busy as soon as the
        // command returns.
        QVERIFY(r.room.runner.isBusy());
        QVERIFY(r.room.settle());
        QStringList expected{"/first.mp3"};
        // One file per folder, keyed by the folder's path with its trailing '/', so walking
        // breadthFirst's order gives the expected sequence after /first.mp3.
        const QHash<QString, QString> fileOf{{tree.root() + "/", "top.mp3"},
                                             {tree.path("A/"), "a.Mp3"},
                                             {tree.path("B/"), "b.MP3"},
                                             {tree.path("A/A1/"), "deep.mp3"}};
        for (const QString &folder : breadthFirst(tree.root() + "/"))
            expected << folder + fileOf.value(folder);
        QCOMPARE(r.room.fileList.items(), expected);
        QVERIFY(!r.room.runner.isBusy());
        QVERIFY(r.room.boxes.shown.isEmpty());
    }

    void addAllSubfoldersListsTheTreeBreadthFirst()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("R")));
        tree.files({"A/A1/deep.mp3", "B/b.mp3"});
        r.room.folderList.append("/d/");
        r.choosers.folderAnswers = {tree.root()};

        r.commands.addSubfolders();
        QVERIFY(r.room.settle());
        // Four folders in all: the chosen root is an entry itself, followed by A, B and A1.
        const QStringList tree4 = breadthFirst(tree.root() + "/");
        QCOMPARE(QSet<QString>(tree4.begin(), tree4.end()),
                 (QSet<QString>{tree.root() + "/", tree.path("A/"), tree.path("B/"), tree.path("A/A1/")}));
        // The new entries follow the existing /d/ in breadth-first order, each with a trailing
        // '/'.
        QCOMPARE(r.room.folderList.items(), QStringList{"/d/"} + tree4);
        QCOMPARE(r.rebuilt.count(), 1);
        // Every entry is expanded with all folders beneath it, so a file at
        // depth 2 stands three times in the play list.
        QCOMPARE(r.room.playList.items().count(tree.path("A/A1/deep.mp3")), 3);
        // b.mp3 lies under the root entry and the B entry, so two entries reach it.
        QCOMPARE(r.room.playList.items().count(tree.path("B/b.mp3")), 2);
    }

    void addFolderAppendsOneCleanEntry_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("entry");
        // Chosen paths are relative to the tree root; in each row the entry ends in exactly one
        // '/'.
        QTest::newRow("plain") << "R"
                               << "R/";
        QTest::newRow("doubled separator") << "R//A"
                                           << "R/A/";
        QTest::newRow("trailing separator") << "R/A/"
                                            << "R/A/";
    }

    void addFolderAppendsOneCleanEntry()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, entry);
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("T")));
        tree.files({"R/A/x.mp3"});
        const QString root = tree.root() + QLatin1Char('/');
        // Two identical answers for the two calls below.
        r.choosers.folderAnswers = {root + chosen, root + chosen};

        r.commands.addFolders();
        r.commands.addFolders();
        // Added twice, listed twice, and its files stand twice in the play list.
        QCOMPARE(r.room.folderList.items(), (QStringList{root + entry, root + entry}));
        QVERIFY(r.room.settle());
        // Each of the two entries gives x.mp3, found in the folder below R even when the entry is
        // R itself.
        QCOMPARE(r.room.playList.items(), (QStringList{tree.path("R/A/x.mp3"), tree.path("R/A/x.mp3")}));
    }

    // A walk asked for during a rebuild starts after it, and its own rebuild
    // follows with the files it found.
    void aWalkWaitsForTheRunningRebuild()
    {
        AddRoom r;
        TestTree tree(r.home.makeDir(QStringLiteral("R")));
        tree.files({"old/o.mp3", "new/n.mp3"});
        r.room.folderList.append(tree.path("old"));
        // The gate pauses the next listing call, so the rebuild below stops part-way on the
        // worker.
        r.room.gate.hold();
        r.room.rebuilder.CorrelateListviewsWrapper();
        // Returns only once the rebuild is waiting inside the lister, so the walk below is asked
        // for while it runs.
        QVERIFY(r.room.gate.waitUntilHeld());

        r.choosers.folderAnswers = {tree.path("new")};
        r.commands.addFolderTreeFiles();
        // Even after posted events are passed, the file list is still empty and the runner busy,
        // so the walk has not started.
        QVERIFY(passPostedEvents());
        QVERIFY(r.room.fileList.isEmpty());
        QVERIFY(r.room.runner.isBusy());

        r.room.gate.release();
        QVERIFY(r.room.settle());
        QCOMPARE(r.room.fileList.items(), QStringList{tree.path("new/n.mp3")});
        // Two rebuilds: the held one, then the one the walk starts when it finishes.
        QCOMPARE(r.rebuilt.count(), 2);
        // The file list's entries come before the files found through folder entries.
        QCOMPARE(r.room.playList.items(), (QStringList{tree.path("new/n.mp3"), tree.path("old/o.mp3")}));
    }
};

QTEST_GUILESS_MAIN(TestAddCommands)
#include "test_addcommands.moc"
