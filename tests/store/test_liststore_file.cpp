/*
 * Checks how the list store copes when its database file is damaged, replaced, read-only, on a
 * full disk or deleted during a run. Each case works in a TestHome, builds or spoils a database,
 * opens a ListStore and checks what it reports through writeError, the writeFailed and
 * writeRecovered signals, backupPath, logBackupPath and hasUnwritten. Running mirrors both lists
 * into models, so changes arrive through model calls as the program makes them, and makeDatabase
 * seeds two files and one folder first. Small probes read the SQLite header, the schema table and
 * the write-ahead log, so exact bytes can be damaged.
 */
#include "ListStore.h"
#include "PathListModel.h"
#include "StoreTestHelpers.h"
#include "support/DacOverrideOff.h"
#include "support/FileBytes.h"
#include "support/SmallDisk.h"
#include "support/TestHome.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Which = ListStore::Which;

// A database with two files and one folder, closed again.
void makeDatabase(const QString &path)
{
    // The store for the given path closes when it goes out of scope, so the file is complete once
    // this returns.
    ListStore store(path);
    QVERIFY(store.open());
    QVERIFY(store.writeAll(Which::Files, {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}));
    QVERIFY(store.writeAll(Which::Folders, {QStringLiteral("/m/f/")}));
}

// The page size a database file's header names (1 stands for 65536).
qsizetype pageSizeOf(const QByteArray &file)
{
    // Bytes 16 and 17 of the SQLite header hold the page size as a big-endian 16-bit number.
    const int size = (uchar(file.at(16)) << 8) | uchar(file.at(17));
    return size == 1 ? 65536 : size;
}

// Reads the table's root page from sqlite_master through a connection of its own; gives 0 when it
// cannot open or find the table.
int rootPageOf(const QString &path, const QString &table)
{
    int page = 0;
    {
        // The handle and the query live in this inner block, so they are gone before
        // removeDatabase, which Qt expects for a connection it removes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
            q.addBindValue(table);
            if (q.exec() && q.next())
                page = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return page;
}

// Every file of a folder, by name, with its bytes (folders as "<folder>").
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    // Files are read whole and folders marked "<folder>", so before and after snapshots compare
    // entry by entry.
    QMap<QString, QByteArray> out;
    const QFileInfoList all = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &f : all)
        out.insert(f.fileName(), f.isDir() ? QByteArray("<folder>") : readFile(f.filePath()));
    return out;
}

// A store with both lists mirrored into models, as the program runs.
struct Running
{
    ListStore store;
    PathListModel files;
    PathListModel folders;
    // Kept as a flag instead of checked here, so a test can report writeError when opening fails.
    bool opened = false;

    explicit Running(const QString &path)
        : store(path)
    {
        opened = store.open();
        // Each list's model is filled and mirrored even if open failed, giving the store models to
        // follow while writes fail.
        for (auto [which, model] : {std::pair{Which::Files, &files}, std::pair{Which::Folders, &folders}}) {
            const QVector<ListStore::Entry> entries = store.entries(which);
            model->appendMany(pathsOf(entries));
            store.mirror(which, model, idsOf(entries));
        }
    }
};

}

// The database as the user may find it: damaged, replaced, read-only, on a
// full disk, deleted while the program runs.
class TestListStoreFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row spoils the file at the default path in a different way, then expects open to set it
    // aside and start a new database.
    void damagedDatabaseIsKeptAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("garbage bytes") << QStringLiteral("garbage") << true;
        QTest::newRow("truncated to half") << QStringLiteral("half") << true;
        QTest::newRow("only the header left") << QStringLiteral("header") << true;
        QTest::newRow("a damaged page inside") << QStringLiteral("page") << true;
        QTest::newRow("a folder in its place") << QStringLiteral("folder") << true;
        QTest::newRow("unreadable") << QStringLiteral("unreadable") << true;
        QTest::newRow("another program's database") << QStringLiteral("foreign") << true;
        QTest::newRow("garbage with a log beside it") << QStringLiteral("garbage+wal") << true;
        // SQLite would take it for an empty database, and the lists would
        // come back empty without a word.
        QTest::newRow("empty file") << QStringLiteral("empty") << true;
    }
    void damagedDatabaseIsKeptAside()
    {
        QFETCH(QString, damage);
        QFETCH(bool, keptAside);
        TestHome home;
        DacOverrideOff noOverride;
        const QString path = ListStore::defaultPath();
        const QString folder = QFileInfo(path).absolutePath();
        // A real database is made first, so the damaged forms below are derived from its bytes.
        makeDatabase(path);
        const QByteArray good = readFile(path);
        // The SQLite header alone takes 100 bytes.
        QVERIFY(good.size() >= 100);
        const qsizetype pageSize = pageSizeOf(good);
        // At least three pages, so there is a page after the first one to damage.
        QVERIFY(good.size() >= 3 * pageSize);
        if (damage.startsWith(QLatin1String("garbage"))) {
            QByteArray bytes;
            // 8192 bytes that no SQLite header starts with.
            for (int i = 0; i < 8192; ++i)
                bytes.append(char((i * 7919 + 13) % 251));
            writeFile(path, bytes);
            if (damage.endsWith(QLatin1String("wal")))
                writeFile(path + QStringLiteral("-wal"), "not a log");
        } else if (damage == QLatin1String("half")) {
            // The first half of the good file.
            writeFile(path, good.first(good.size() / 2));
        } else if (damage == QLatin1String("header")) {
            // Only the 100-byte header, with none of the pages it names.
            writeFile(path, good.first(100));
        } else if (damage == QLatin1String("page")) {
            QByteArray bytes = good;
            // The cell pointers of the entries' page pointing past its end.
            const qsizetype page = (rootPageOf(path, QStringLiteral("entries")) - 1) * pageSize;
            QVERIFY(page > 0);
            for (qsizetype i = page + 8; i < page + 12; ++i)
                bytes[i] = char(0xff);
            writeFile(path, bytes);
        } else if (damage == QLatin1String("folder")) {
            QVERIFY(QFile::remove(path));
            // A folder under the database's own name, holding a file of its own that must survive
            // the move.
            QVERIFY(QDir().mkpath(path));
            writeFile(path + QStringLiteral("/mine.txt"), "mine");
        } else if (damage == QLatin1String("foreign")) {
            QVERIFY(QFile::remove(path));
            QProcess sqlite;
            // A valid SQLite database, but with none of the store's tables.
            sqlite.start(QStringLiteral("sqlite3"), {path, QStringLiteral("CREATE TABLE notes(text TEXT);")});
            if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
                QSKIP("the sqlite3 command is not there");
        } else if (damage == QLatin1String("empty")) {
            writeFile(path, QByteArray());
        }
        // Snapshot of the folder before the store touches it, to check later that everything in it
        // was moved aside whole.
        const QMap<QString, QByteArray> before = contentsOf(folder);
        std::unique_ptr<ModeChange> mode;
        if (damage == QLatin1String("unreadable")) {
            // Mode 0 on the file; a process that can still open it cannot test this row.
            mode = std::make_unique<ModeChange>(path, 0);
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("this process reads unreadable files anyway");
        }

        QString backup;
        {
            ListStore store;
            // Open must still succeed: the spoiled file is moved aside and a new database made in
            // its place.
            QVERIFY2(store.open(), qPrintable(store.writeError()));
            QVERIFY(store.entries(Which::Files).isEmpty());
            QVERIFY(store.isNew());
            backup = store.backupPath();
            // The new database works.
            PathListModel files;
            // An empty id list, since the new database holds no entries.
            store.mirror(Which::Files, &files, {});
            files.append(QStringLiteral("/m/new.mp3"));
            QVERIFY(!store.hasUnwritten(Which::Files));
        }
        // Restores the mode on the path before it is read back.
        mode.reset();
        QCOMPARE(storedPaths(path, Which::Files), QStringList{QStringLiteral("/m/new.mp3")});
        // Its mode went with it.
        if (damage == QLatin1String("unreadable"))
            QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
        if (!keptAside) {
            QVERIFY(backup.isEmpty());
            return;
        }
        // The backup is the database path plus ".unreadable-", eight digits, a dash and six
        // digits.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^%1\\.unreadable-\\d{8}-\\d{6}$").arg(QRegularExpression::escape(path)))
                .match(backup)
                .hasMatch(),
            qPrintable(backup));
        // What was there is kept byte for byte, its companions beside it.
        const QMap<QString, QByteArray> after = contentsOf(folder);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // What follows "lists.sqlite" in each old name: "" for the file itself, "-wal" for its
            // log, so each must reappear under the backup name with the same ending.
            const QString suffix = it.key().mid(QStringLiteral("lists.sqlite").size());
            // A missing companion yields "<not kept>", which can never equal the old bytes.
            QCOMPARE(after.value(QFileInfo(backup).fileName() + suffix, "<not kept>"), it.value());
        }
        if (damage == QLatin1String("folder"))
            QCOMPARE(readFile(backup + QStringLiteral("/mine.txt")), QByteArray("mine"));
    }

    // A damaged file that cannot be moved aside is never written over.
    // A clean close empties the log into the file: a backup that takes the
    // file alone keeps every list.
    void theFileAloneHoldsTheListsAfterACheckpoint_data()
    {
        QTest::addColumn<bool>("checkpoint");
        QTest::newRow("after a checkpoint") << true;
        QTest::newRow("without one, the log holds them") << false;
    }
    // Shows whether a copy of the main file alone, taken while the store is open, holds a write.
    void theFileAloneHoldsTheListsAfterACheckpoint()
    {
        QFETCH(bool, checkpoint);
        TestHome home;
        const QString path = ListStore::defaultPath();
        const QString copy = home.path() + QStringLiteral("/backup.sqlite");
        ListStore store(path);
        QVERIFY(store.open());
        QVERIFY(store.writeAll(Which::Files, {QStringLiteral("/m/a.mp3")}));
        if (checkpoint) {
            // A checkpoint must leave the log empty, with every change in the main file.
            QVERIFY(store.checkpoint());
            QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        }
        // The file alone, as a backup would take it while the program runs.
        QVERIFY(QFile::copy(path, copy));
        const QStringList files = storedPaths(copy, Which::Files);
        // Without a checkpoint the write lives only in the log, so the copied file shows no files.
        QCOMPARE(files, checkpoint ? QStringList{QStringLiteral("/m/a.mp3")} : QStringList{});
    }

    // A log SQLite would take as empty holds changes the file does not: they
    // are not lost without a word.
    void aDamagedLogIsKeptAsideAndSaid_data()
    {
        QTest::addColumn<bool>("fileHoldsLists");
        QTest::newRow("the file holds no lists: both aside") << false;
        QTest::newRow("the file holds lists: the log aside") << true;
    }
    // Builds a spoiled log from a live database copied while open, then opens the copy at the
    // default path.
    void aDamagedLogIsKeptAsideAndSaid()
    {
        QFETCH(bool, fileHoldsLists);
        TestHome home;
        const QString live = home.path() + QStringLiteral("/live.sqlite");
        const QString path = ListStore::defaultPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            ListStore store(live);
            QVERIFY(store.open());
            QVERIFY(store.writeAll(Which::Folders, {QStringLiteral("/m/f/")}));
            if (fileHoldsLists)
                QVERIFY(store.checkpoint());
            QVERIFY(store.writeAll(Which::Files, {QStringLiteral("/m/late.mp3")}));
            // Taken while it is open, as a kill leaves them.
            QVERIFY(QFile::copy(live, path));
            QVERIFY(QFile::copy(live + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
        }
        QByteArray log = readFile(path + QStringLiteral("-wal"));
        // Bigger than the 32-byte log header, one 24-byte frame header and 512 bytes of page, so
        // the byte changed below lies inside the first frame.
        QVERIFY(log.size() > 32 + 24 + 512);
        // A byte of the first frame's page changed: its checksum fails.
        log[32 + 24 + 100] = char(log[32 + 24 + 100] ^ 0x5a);
        writeFile(path + QStringLiteral("-wal"), log);

        ListStore store(path);
        QVERIFY(store.open());
        // With the folder list in the file, the file is kept and only the log is set aside, byte
        // for byte.
        if (fileHoldsLists) {
            QVERIFY(store.backupPath().isEmpty());
            QVERIFY(!store.logBackupPath().isEmpty());
            QCOMPARE(readFile(store.logBackupPath()), log);
            QCOMPARE(pathsOf(store.entries(Which::Folders)), QStringList{QStringLiteral("/m/f/")});
        } else {
            // With no lists in the file, the file and its log are set aside together and a new
            // database starts.
            QVERIFY(!store.backupPath().isEmpty());
            QCOMPARE(readFile(store.backupPath() + QStringLiteral("-wal")), log);
            QVERIFY(store.isNew());
        }
    }

    // After a change of many entries the file holds them, without a close.
    void aLargeChangeGoesIntoTheFile()
    {
        TestHome home;
        const QString path = ListStore::defaultPath();
        ListStore store(path);
        QVERIFY(store.open());
        PathListModel model;
        // No ids: the model starts empty.
        store.mirror(Which::Files, &model, {});
        QStringList many;
        for (int i = 0; i < 1500; ++i)
            many << QStringLiteral("/m/%1.mp3").arg(i);
        // One call that adds 1500 entries.
        model.appendMany(many);
        // The log is already empty, so the store has checkpointed without being closed.
        QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        const QString copy = home.path() + QStringLiteral("/backup.sqlite");
        QVERIFY(QFile::copy(path, copy));
        QCOMPARE(storedPaths(copy, Which::Files).size(), 1500);
    }

    // A file that is not a database in a folder that cannot be changed: open fails and the file is
    // left as it was.
    void damagedAndCannotBeMoved()
    {
        TestHome home;
        DacOverrideOff noOverride;
        const QString path = ListStore::defaultPath();
        const QString folder = QFileInfo(path).absolutePath();
        // 4096 bytes of 'x', which no SQLite header starts with.
        writeFile(path, QByteArray(4096, 'x'));
        // A read-only folder, so the file can be neither renamed nor replaced.
        ModeChange readOnly(folder, 0555);
        if (canCreateIn(folder))
            QSKIP("this process writes into read-only folders anyway");
        ListStore store;
        QVERIFY(!store.open());
        QCOMPARE(store.writeError(),
                 QStringLiteral("%1 cannot be read and cannot be moved aside: the folder %2 is "
                                "read-only")
                     .arg(path, folder));
        QVERIFY(store.entries(Which::Files).isEmpty());
        QSignalSpy failed(&store, &ListStore::writeFailed);
        // A write after the failed open fails too, emits writeFailed once and leaves the file's
        // bytes as they were.
        QVERIFY(!store.writeAll(Which::Files, {QStringLiteral("/m/a.mp3")}));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(readFile(path), QByteArray(4096, 'x'));
    }

    // Writes that cannot be done are told with their reason, at each
    // failure; the list then goes down whole with the first change that can
    // be written, and nothing is lost.
    void writeFailureNamesItsReason_data()
    {
        QTest::addColumn<QString>("block");
        QTest::newRow("read-only folder") << QStringLiteral("folder");
        QTest::newRow("read-only file") << QStringLiteral("file");
        QTest::newRow("full disk") << QStringLiteral("disk");
    }
    // Blocks writing in one of three ways after the database exists, then follows failures and
    // recovery through the models.
    void writeFailureNamesItsReason()
    {
        QFETCH(QString, block);
        TestHome home;
        DacOverrideOff noOverride;
        std::unique_ptr<TmpfsMount> disk;
        QString path = ListStore::defaultPath();
        if (block == QLatin1String("disk")) {
            // A 512 KiB tmpfs, which fill can use up after the database is made.
            disk = std::make_unique<TmpfsMount>("size=512k");
            if (!disk->ok())
                QSKIP(qPrintable(disk->error()));
            path = disk->path() + QStringLiteral("/lists.sqlite");
        }
        const QString folder = QFileInfo(path).absolutePath();
        // Made before any block, so opening still finds both lists.
        makeDatabase(path);
        const QByteArray before = readFile(path);

        QString expected;
        std::unique_ptr<ModeChange> mode;
        // Read-only modes are set before the store opens; the full disk is brought about after it,
        // below.
        if (block == QLatin1String("folder")) {
            mode = std::make_unique<ModeChange>(folder, 0555);
            expected = QStringLiteral("the folder %1 is read-only").arg(folder);
            if (canCreateIn(folder))
                QSKIP("this process writes into read-only folders anyway");
        } else if (block == QLatin1String("file")) {
            // Only the file is read-only; the folder stays writable.
            mode = std::make_unique<ModeChange>(path, 0444);
            expected = QStringLiteral("the file %1 is read-only").arg(path);
        }
        Running r(path);
        QVERIFY2(r.opened, qPrintable(r.store.writeError()));
        // The lists are there as stored, whatever stands in the way of writing.
        QCOMPARE(r.files.items(), (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}));
        QCOMPARE(r.folders.items(), QStringList{QStringLiteral("/m/f/")});
        if (disk) {
            // Filled after opening, so the store has read the lists before space runs out.
            QVERIFY(disk->fill());
            expected = QStringLiteral("the disk that holds %1 is full").arg(path);
        }

        QSignalSpy failed(&r.store, &ListStore::writeFailed);
        QSignalSpy recovered(&r.store, &ListStore::writeRecovered);
        // Every change that cannot be written emits writeFailed once, with the same reason as
        // writeError.
        r.files.append(QStringLiteral("/m/c.mp3"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), expected);
        QCOMPARE(r.store.writeError(), expected);
        // Only the list that changed waits to be written.
        QVERIFY(r.store.hasUnwritten(Which::Files));
        QVERIFY(!r.store.hasUnwritten(Which::Folders));
        // The model now holds b, c: the second change fails on its own.
        r.files.removeAt(1);
        QCOMPARE(failed.count(), 2);
        // A batch fails once, however many changes it held.
        {
            ListStore::Batch step(r.store);
            r.folders.append(QStringLiteral("/m/g/"));
            r.folders.append(QStringLiteral("/m/h/"));
        }
        // Two folder appends inside one batch count as one failure.
        QCOMPARE(failed.count(), 3);
        QVERIFY(r.store.hasUnwritten(Which::Folders));
        // An explicit writeAll of the whole list fails too.
        QVERIFY(!r.store.writeAll(Which::Files, r.files.items()));
        QCOMPARE(failed.count(), 4);
        QCOMPARE(r.store.writeError(), expected);
        // Only checked for the read-only cases.
        if (!disk)
            QCOMPARE(readFile(path), before);

        // Lifts the block; for a full disk, makeRoom frees space instead.
        mode.reset();
        if (disk)
            disk->makeRoom();
        // The next change carries what waited, of both lists.
        r.files.append(QStringLiteral("/m/d.mp3"));
        QCOMPARE(failed.count(), 4);
        // The recovery is reported once, and writeError is cleared.
        QCOMPARE(recovered.count(), 1);
        QVERIFY(r.store.writeError().isEmpty());
        QVERIFY(!r.store.hasUnwritten(Which::Files));
        QVERIFY(!r.store.hasUnwritten(Which::Folders));
        QCOMPARE(storedPaths(path, Which::Folders),
                 (QStringList{QStringLiteral("/m/f/"), QStringLiteral("/m/g/"), QStringLiteral("/m/h/")}));
        // And changes after it are written one by one again.
        r.files.append(QStringLiteral("/m/e.mp3"));
        const QStringList expectedFiles{QStringLiteral("/m/b.mp3"), QStringLiteral("/m/c.mp3"),
                                        QStringLiteral("/m/d.mp3"), QStringLiteral("/m/e.mp3")};
        QCOMPARE(r.files.items(), expectedFiles);
        // The file on disk matches the model entry for entry.
        QCOMPARE(storedPaths(path, Which::Files), expectedFiles);
        r.folders.append(QStringLiteral("/m/i/"));
        // No new failures once writing works again.
        QCOMPARE(failed.count(), 4);
        QCOMPARE(storedPaths(path, Which::Folders),
                 (QStringList{QStringLiteral("/m/f/"), QStringLiteral("/m/g/"), QStringLiteral("/m/h/"),
                              QStringLiteral("/m/i/")}));
    }

    // The folder cannot be made: nothing can be read or written, and the
    // reason says why.
    void folderCannotBeMade()
    {
        // The data home exists but is read-only, so the store's own folder inside it cannot be
        // made.
        TestHome home;
        DacOverrideOff noOverride;
        QVERIFY(QDir().mkpath(home.dataHome()));
        ModeChange readOnly(home.dataHome(), 0555);
        if (canCreateIn(home.dataHome()))
            QSKIP("this process writes into read-only folders anyway");
        // The folder the store would make under the data home.
        const QString folder = home.dataHome() + QStringLiteral("/tessaloop");
        const QString expected =
            QStringLiteral("the folder %1 cannot be made: the folder %2 is read-only").arg(folder, home.dataHome());
        ListStore store;
        QVERIFY(!store.open());
        QCOMPARE(store.writeError(), expected);
        PathListModel files;
        store.mirror(Which::Files, &files, {});
        QSignalSpy failed(&store, &ListStore::writeFailed);
        // A change made through the model fails with the same reason open gave.
        files.append(QStringLiteral("/m/a.mp3"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), expected);
        QVERIFY(store.hasUnwritten(Which::Files));
        // The failed write made no folder either.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The data folder deleted while the program runs: the next change makes
    // the database again, with both lists whole.
    void deletedWhileRunning()
    {
        TestHome home;
        const QString path = ListStore::defaultPath();
        makeDatabase(path);
        Running r(path);
        QVERIFY(r.opened);
        // Removes the data home and with it the database and its folder while the store is open.
        QVERIFY(QDir(home.dataHome()).removeRecursively());
        // The next change makes the folder and database again and writes both lists from what the
        // store holds.
        r.files.append(QStringLiteral("/m/c.mp3"));
        QVERIFY(r.store.writeError().isEmpty());
        QVERIFY(!r.store.hasUnwritten(Which::Files));
        QVERIFY(!r.store.hasUnwritten(Which::Folders));
        QCOMPARE(storedPaths(path, Which::Files),
                 (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3"), QStringLiteral("/m/c.mp3")}));
        QCOMPARE(storedPaths(path, Which::Folders), QStringList{QStringLiteral("/m/f/")});
        // Position 1 is the only folder, so the folder list ends up empty.
        r.folders.removeAt(1);
        QCOMPARE(storedPaths(path, Which::Folders), QStringList());
    }
};

// A main of its own so enterPrivateMounts runs before the application object and any test.
int main(int argc, char *argv[])
{
    enterPrivateMounts();
    QCoreApplication app(argc, argv);
    TestListStoreFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_liststore_file.moc"
