#include "ListStore.h"
#include "RestoredLists.h"
#include "settings/ListFormats.h"
#include "settings/SettingsStore.h"
#include "support/SessionRig.h"
#include "support/SmallDisk.h"
#include "support/StoredLists.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using Which = ListStore::Which;

namespace {

QStringList pathsAt(const QStringList &paths, const QList<int> &positions)
{
    QStringList out;
    for (int p : positions)
        out << paths.at(p);
    return out;
}

QVector<qint64> idsAt(const QVector<ListStore::Entry> &entries, const QList<int> &positions)
{
    QVector<qint64> out;
    for (int p : positions)
        out << entries.at(p).id;
    return out;
}

}

// The lists the last run left are read off the window's thread at start-up
// and put in place whole; commands given meanwhile wait for them.
class TestStartupLists : public QObject
{
    Q_OBJECT

private slots:
    // What the read keeps: file entries whose file is there and folder
    // entries, blank ones of either skipped, in stored order; the ids of the
    // files found gone are named so they leave the store.
    void readKeepsOrderAndDropsBlanksAndGoneFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<int>>("keptFiles");
        QTest::addColumn<QList<int>>("goneFiles");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QList<int>>("keptFolders");
        QTest::newRow("blanks skipped, duplicates kept")
            << QStringList{"/m/a.mp3", "  ", "/m/b.mp3", "", "/m/a.mp3"} << QList<int>{0, 2, 4} << QList<int>{}
            << QStringList{"/m/f/", " ", "/m/g/"} << QList<int>{0, 2};
        QTest::newRow("gone files leave")
            << QStringList{"/gone/1.mp3", "/m/a.mp3", "/gone/2.mp3", "/m/b.mp3"} << QList<int>{1, 3}
            << QList<int>{0, 2} << QStringList{"/gone/folder/"} << QList<int>{0};
        QTest::newRow("every file gone") << QStringList{"/gone/1.mp3", "/gone/1.mp3"} << QList<int>{}
                                         << QList<int>{0, 1} << QStringList{} << QList<int>{};
        QTest::newRow("nothing stored") << QStringList{} << QList<int>{} << QList<int>{} << QStringList{}
                                        << QList<int>{};
    }
    void readKeepsOrderAndDropsBlanksAndGoneFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, keptFiles);
        QFETCH(QList<int>, goneFiles);
        QFETCH(QStringList, folders);
        QFETCH(QList<int>, keptFolders);
        TestHome home;
        ListStore store;
        QVERIFY(store.open());
        QVERIFY(store.writeAll(Which::Files, files));
        QVERIFY(store.writeAll(Which::Folders, folders));
        const QVector<ListStore::Entry> fileEntries = store.entries(Which::Files);
        const QVector<ListStore::Entry> folderEntries = store.entries(Which::Folders);

        QStringList asked;
        const RestoredLists read = RestoredLists::read(
            store,
            [&](const QString &path) {
                asked << path;
                return !path.startsWith(QLatin1String("/gone/"));
            },
            std::chrono::seconds(10));
        QCOMPARE(read.files.toStringList(), pathsAt(files, keptFiles));
        QCOMPARE(read.fileIds, idsAt(fileEntries, keptFiles));
        QCOMPARE(read.goneFileIds, idsAt(fileEntries, goneFiles));
        QCOMPARE(read.folders.toStringList(), pathsAt(folders, keptFolders));
        QCOMPARE(read.folderIds, idsAt(folderEntries, keptFolders));
        // Only files are looked for, and no blank entry.
        for (const QString &path : std::as_const(asked))
            QVERIFY2(files.contains(path) && !path.trimmed().isEmpty(), qPrintable(path));
    }

    // Lists of the usual size are in place when the restore returns, as
    // they always were; one entry more and they are read on the worker.
    void usualListsAreInPlaceAtOnce_data()
    {
        QTest::addColumn<qint64>("folders");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("at the limit") << Lifecycle::ReadAtOnceEntries - 1 << true;
        QTest::newRow("past it") << Lifecycle::ReadAtOnceEntries << false;
    }
    void usualListsAreInPlaceAtOnce()
    {
        QFETCH(qint64, folders);
        QFETCH(bool, atOnce);
        TestHome home;
        const QString x = touchFile(home.makeDir(QStringLiteral("music")) + QStringLiteral("/x.mp3"));
        QStringList stored;
        for (qint64 i = 0; i < folders; ++i)
            stored << QStringLiteral("/no/such/folder/%1/").arg(i);
        {
            ListStore store;
            QVERIFY(store.open());
            QVERIFY(store.writeAll(Which::Files, {x}));
            QVERIFY(store.writeAll(Which::Folders, stored));
        }
        SessionRig s;
        s.restore();
        QCOMPARE(s.session->lifecycle().listsInPlace(), atOnce);
        QTRY_VERIFY(s.session->lifecycle().listsInPlace());
        QCOMPARE(s.session->lists().fileList().items(), QStringList{x});
        QCOMPARE(s.session->lists().folderList().items(), stored);
    }

    // The window shows before the lists are read: until they are in place
    // the core takes no command that asks (acceptsCommands), and the list
    // commands given meanwhile run afterwards, in order, after the restored
    // entries, which arrive all at once.
    void commandsGivenBeforeTheListsWaitForThem()
    {
        TestHome home;
        const QString dir = home.makeDir(QStringLiteral("music"));
        const QString x = touchFile(dir + QStringLiteral("/x.mp3"));
        const QString y = touchFile(dir + QStringLiteral("/y.mp3"));
        const QString z = touchFile(dir + QStringLiteral("/z.mp3"));
        const QString w = touchFile(dir + QStringLiteral("/w.mp3"));
        // Lists of the usual size are read at once; folders are stored
        // untested, so they make the lists large enough to be read later.
        QStringList folders;
        for (qint64 i = 0; i < Lifecycle::ReadAtOnceEntries; ++i)
            folders << QStringLiteral("/no/such/folder/%1/").arg(i);
        folders << dir + QLatin1Char('/');
        {
            ListStore stored;
            QVERIFY(stored.open());
            QVERIFY(stored.writeAll(Which::Files, {x, y}));
            QVERIFY(stored.writeAll(Which::Folders, folders));
        }

        SessionRig s;
        QSignalSpy inserted(&s.session->lists().fileList(), &QAbstractItemModel::rowsInserted);
        QSignalSpy restored(&s.session->lifecycle(), &Lifecycle::listsRestored);
        s.restore();
        QVERIFY(!s.session->lifecycle().listsInPlace());
        QVERIFY(s.session->lists().isBusy());

        s.session->addCommandLinePaths(QStringList{z}, dir);
        s.choosers.fileAnswers << QStringList{w};
        s.session->lists().addFiles();
        QVERIFY(s.session->lists().fileList().isEmpty());
        QVERIFY(s.choosers.filesAsked.isEmpty());
        QVERIFY(!s.session->gate().accepts());

        QTRY_COMPARE(restored.count(), 1);
        QTRY_COMPARE(s.choosers.filesAsked.size(), 1);
        QCOMPARE(s.session->lists().fileList().items(), (QStringList{x, y, z, w}));
        QCOMPARE(s.session->lists().folderList().items(), folders);
        // The restored entries came as one insertion, the waiting commands' after.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 1);
        QCOMPARE(storedList(Which::Files), (QStringList{x, y, z, w}));
        // The rebuild the restored lists and the commands asked for runs
        // after them; a sanitizer build takes a while over it.
        QTRY_VERIFY_WITH_TIMEOUT(s.session->gate().accepts(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.session->lists().isBusy(), 30000);
        QVERIFY(s.boxes.shown.isEmpty());
    }

    // A close that comes before the lists are in place writes no list: the
    // models are still empty, and nothing can have changed the lists. Here
    // the import of an earlier version's lists failed on a full disk, so the
    // store would write them whole; the next start imports them instead.
    void aCloseBeforeTheListsArriveWritesNoList()
    {
        TestHome home;
        TmpfsMount disk("size=512k");
        if (!disk.ok())
            QSKIP(qPrintable(disk.error()));
        const QString path = disk.path() + QStringLiteral("/lists.sqlite");
        const QString dir = home.makeDir(QStringLiteral("music"));
        const QStringList files{touchFile(dir + QStringLiteral("/a.mp3")), touchFile(dir + QStringLiteral("/b.mp3"))};
        {
            SettingsStore old;
            old.save(QStringLiteral("Files"), ListFormats::fileListText(files));
            QVERIFY(old.sync());
        }
        {
            ListStore made(path);
            QVERIFY(made.open());
        }
        // Another copy keeps the database's log open, so this one opens it
        // on a full disk and only its import's write fails.
        ListStore other(path);
        QVERIFY(other.open());
        QVERIFY(disk.fill());
        {
            SessionRig s(path);
            s.restore();
            QVERIFY(s.lists.hasUnwritten(Which::Files));
            disk.makeRoom();
            s.session->lifecycle().shutdown(Lifecycle::CloseCause::Outside);
            QCOMPARE(s.processEnds, 1);
        }
        QVERIFY(SettingsStore().contains(QStringLiteral("Files")));

        SessionRig next(path);
        next.restore();
        QTRY_VERIFY(next.session->lifecycle().listsInPlace());
        QCOMPARE(next.session->lists().fileList().items(), files);
        QVERIFY(!SettingsStore().contains(QStringLiteral("Files")));
    }
};

int main(int argc, char *argv[])
{
    enterPrivateMounts();
    QCoreApplication app(argc, argv);
    TestStartupLists test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startuplists.moc"
