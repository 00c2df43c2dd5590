/*
 * Tests how SettingsStore copes with a settings file in a bad state, and how SaveFailureNotice
 * decides when a failed write is reported. Each test builds a private home with TestHome, puts raw
 * bytes on disk with writeFile, and opens a SettingsStore over them. It then checks the outcome
 * through get, backupPath, sync and writeError, and through the bytes left on disk. Results are
 * compared as QSettings would read them, through asQSettingsReads. Tests that need read-only modes
 * turn off the DAC override and skip themselves when the process can still write. main calls
 * enterPrivateMounts before the application object exists.
 */
#include "settings/SaveFailureNotice.h"
#include "settings/SettingsStore.h"
#include "support/DacOverrideOff.h"
#include "support/FileBytes.h"
#include "support/PostedEvents.h"
#include "support/SmallDisk.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Tries to open the path for writing with the system call rather than through Qt, closing the
// descriptor at once if it opened. Any failure counts as refused, since errno is never examined.
bool writeRefused(const QString &path)
{
    // QFile::encodeName gives the path in the local 8-bit encoding that open expects.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    if (fd >= 0)
        ::close(fd);
    return fd < 0;
}

// Every key and value as QSettings reads the bytes, lists joined the way the
// store joins them. A fresh path each time keeps QSettings' per-process
// cache out of the comparison.
QMap<QString, QString> asQSettingsReads(const QByteArray &bytes, const QString &folder)
{
    // Shared by every call in the process, so the copies are named look-1.ini, look-2.ini and so
    // on, and no path is parsed twice.
    static int n = 0;
    const QString path = folder + QStringLiteral("/look-%1.ini").arg(++n);
    writeFile(path, bytes);
    QMap<QString, QString> all;
    QSettings s(path, QSettings::IniFormat);
    for (const QString &key : s.allKeys()) {
        const QVariant v = s.value(key);
        // Keys whose value QSettings cannot turn into a valid variant are left out of the map
        // rather than stored as empty strings.
        if (!v.isValid())
            continue;
        all.insert(key,
                   v.userType() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString());
    }
    return all;
}

// Builds the full key as QSettings lists it, the store's group then a slash, to match the
// [Tessaloop] sections the test files use.
QString g(const QString &key)
{
    return QLatin1String(SettingsStore::Group) + QLatin1Char('/') + key;
}

}

// The settings file as the user may find it: damaged, replaced by a folder,
// read-only, or on a full disk.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the raw file, what plain QSettings says of it, whether the store should move
    // it aside, and the Text1 the store then returns.
    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // What QSettings itself reports once it has read the whole file.
        QTest::addColumn<int>("qtStatus");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<QString>("text1"); // read back with the default "10"

        // Statuses are kept as int because the column is typed int; the check casts plain.status()
        // the same way.
        const int noError = QSettings::NoError, formatError = QSettings::FormatError;
        QTest::newRow("unclosed section header")
            << QByteArray("[Tessaloop]\nText1=5\n[Broken section\nVolume Level=7\n") << formatError << true << "10";
        QTest::newRow("line without =") << QByteArray("[Tessaloop]\nText1=5\nFiles=\nthis line is not a setting\n")
                                        << formatError << true << "10";
        QTest::newRow("invalid UTF-8 on a line of its own")
            << QByteArray("[Tessaloop]\nText1=5\nFiles=\nthis line is not a setting\n\xff\xfe") << formatError << true
            << "10";
        // QSettings reads these without complaint, but not as they stand.
        QTest::newRow("invalid UTF-8 in a value")
            << QByteArray("[Tessaloop]\nText1=5\nFiles=/m/caf\xe9.mp3||MySeparator12||\n") << noError << true << "10";
        // The explicit lengths keep the embedded NUL and the bytes after it, which the literal
        // alone would cut off at the NUL. Here 21 keeps "x" but drops the last newline, since the
        // literal holds 22 bytes.
        QTest::newRow("NUL byte in a value") << QByteArray("[Tessaloop]\nText1=5\0x\n", 21) << noError << true << "10";
        QTest::newRow("NUL byte in a key") << QByteArray("[Tessaloop]\nTe\0xt1=5\n", 20) << noError << true << "10";
        QTest::newRow("NUL byte on a line of its own")
            << QByteArray("[Tessaloop]\nText1=5\n\0\n", 22) << formatError << true << "10";
        // Qt 6 reads the file but reports it, having no codec to follow.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[A]\nx=1\n\n[Tessaloop]\nText1=5\n") << formatError
                                         << true << "10";
        // Controls: readable files are used as they are.
        QTest::newRow("valid UTF-8") << QByteArray(
            "[Tessaloop]\nText1=5\nFiles=/m/Ørsted – 東京.mp3||MySeparator12||\n")
                                     << noError << false << "5";
        // An empty file is not damage: it stays where it is, and get falls back to the default
        // "10".
        QTest::newRow("empty file") << QByteArray() << noError << false << "10";
    }
    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, qtStatus);
        QFETCH(bool, keptAside);
        QFETCH(QString, text1);

        TestHome home;
        // QSettings parses a file once per process and reports a format error
        // only to the object that parsed it: ask it about a copy.
        const QString reference = home.path() + QStringLiteral("/reference.ini");
        writeFile(reference, bytes);
        {
            QSettings plain(reference, QSettings::IniFormat);
            // allKeys makes plain parse the copy; its result is thrown away, and only the status
            // that follows matters.
            plain.allKeys();
            QCOMPARE(int(plain.status()), qtStatus);
        }

        // The real file gets the same bytes, and the store opened without a path must be using it,
        // since every check below looks at home.settingsFile().
        writeFile(home.settingsFile(), bytes);
        SettingsStore store;
        QCOMPARE(store.get(QStringLiteral("Text1"), QStringLiteral("10")), text1);
        // Any copy moved aside sits next to the settings file in configHome, found by its name
        // pattern.
        const QStringList aside = QDir(home.configHome()).entryList({QStringLiteral("Halvergate.ini.unreadable-*")});
        // Readable rows: no backup path, no copy, and the file left byte for byte as written.
        if (!keptAside) {
            QVERIFY(store.backupPath().isEmpty());
            QVERIFY2(aside.isEmpty(), qPrintable(aside.join(QLatin1Char(' '))));
            QCOMPARE(readFile(home.settingsFile()), bytes);
            return;
        }

        QCOMPARE(aside.size(), 1);
        QCOMPARE(store.backupPath(), home.configHome() + QLatin1Char('/') + aside.first());
        // The copy's name is the settings file's name, then ".unreadable-", eight digits, a dash
        // and six digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^Halvergate\\.ini\\.unreadable-\\d{8}-\\d{6}$"))
                     .match(aside.first())
                     .hasMatch(),
                 qPrintable(aside.first()));
        // The file was moved, not copied: the backup holds the original bytes, the settings path
        // is gone, and none of the damaged values are used, so Files gives its default.
        QCOMPARE(readFile(store.backupPath()), bytes);
        QVERIFY(!QFile::exists(home.settingsFile()));
        QCOMPARE(store.get(QStringLiteral("Files"), QStringLiteral("none")), QStringLiteral("none"));

        // A write after the format error is a good write, and told as one.
        store.save(QStringLiteral("Text1"), QStringLiteral("7"));
        // The save goes to a new file at the old path while the moved-aside copy keeps the damaged
        // bytes untouched.
        QVERIFY(store.sync());
        QVERIFY(store.writeError().isEmpty());
        QVERIFY(readFile(home.settingsFile()).contains("Text1=7"));
        QCOMPARE(readFile(store.backupPath()), bytes);
    }

    // A file that can be neither read nor moved aside (a folder in its place,
    // or a damaged file in a read-only folder) is never written over; the
    // values live in the store meanwhile.
    void refusedFileIsNeverWritten_data()
    {
        // True puts a directory where the file should be; false leaves a damaged file in a folder
        // set to 0555.
        QTest::addColumn<bool>("folderInPlace");
        QTest::newRow("a folder in its place") << true;
        QTest::newRow("damaged, in a read-only folder") << false;
    }
    void refusedFileIsNeverWritten()
    {
        QFETCH(bool, folderInPlace);
        TestHome home;
        DacOverrideOff noOverride;
        const QByteArray damaged("[Tessaloop]\nText1=5\nFiles=/m/caf\xe9.mp3\n");
        // Kept in a unique_ptr so the mode change lasts until the test returns, and only in the
        // read-only row.
        std::unique_ptr<ModeChange> readOnly;
        QString expected;
        if (folderInPlace) {
            // mkpath makes a directory at the file's own path; keep.txt inside it shows afterwards
            // that the store removed nothing.
            QVERIFY(QDir().mkpath(home.settingsFile()));
            writeFile(home.settingsFile() + QStringLiteral("/keep.txt"), "mine");
            QSettings plain(home.settingsFile(), QSettings::IniFormat);
            plain.allKeys();
            // Plain QSettings reports an access error, not a format error, for a directory.
            QCOMPARE(plain.status(), QSettings::AccessError);
            expected = home.settingsFile() + QStringLiteral(" is a folder, not a file");
        } else {
            writeFile(home.settingsFile(), damaged);
            readOnly = std::make_unique<ModeChange>(home.configHome(), 0555);
            // The check comes after the mode change, because only then does it show whether the
            // process ignores the mode.
            if (canCreateIn(home.configHome()))
                QSKIP("this process writes into read-only folders anyway");
            expected = QStringLiteral("%1 cannot be read and cannot be moved aside: the folder %2 is read-only")
                           .arg(home.settingsFile(), home.configHome());
        }

        SettingsStore store;
        QVERIFY(store.backupPath().isEmpty());
        // Nothing is read from the refused file, so Text1 falls back to "10"; the saved "7" is
        // still returned from memory.
        QCOMPARE(store.get(QStringLiteral("Text1"), QStringLiteral("10")), QStringLiteral("10"));
        store.save(QStringLiteral("Text1"), QStringLiteral("7"));
        QCOMPARE(store.get(QStringLiteral("Text1"), QStringLiteral("10")), QStringLiteral("7"));
        // sync reports failure, and writeError names the cause in the exact wording given in
        // expected.
        QVERIFY(!store.sync());
        QCOMPARE(store.writeError(), expected);
        // Whichever way the file was refused, what stood at the path is left exactly as it was.
        if (folderInPlace) {
            QVERIFY(QFileInfo(home.settingsFile()).isDir());
            QCOMPARE(readFile(home.settingsFile() + QStringLiteral("/keep.txt")), QByteArray("mine"));
        } else {
            QCOMPARE(readFile(home.settingsFile()), damaged);
        }
    }

    // Each row names what blocks the write: a 0444 file, a 0555 folder with or without a file, a
    // full tmpfs, or a folder whose parent is 0555.
    void writeFailureNamesItsReason_data()
    {
        QTest::addColumn<QString>("block");
        QTest::newRow("read-only file") << QStringLiteral("file");
        QTest::newRow("read-only folder") << QStringLiteral("folder");
        QTest::newRow("read-only folder, no file yet") << QStringLiteral("empty folder");
        QTest::newRow("full disk") << QStringLiteral("disk");
        QTest::newRow("folder that cannot be made") << QStringLiteral("no folder");
    }
    void writeFailureNamesItsReason()
    {
        QFETCH(QString, block);
        TestHome home;
        // Root writes into read-only files and folders otherwise.
        DacOverrideOff noOverride;
        QString folder = home.configHome();
        QString blocked = folder;
        // For this row the store's folder is two levels below an existing folder, so the store
        // must create more/settings inside a folder that will be read-only.
        if (block == QLatin1String("no folder")) {
            QVERIFY(QDir().mkpath(blocked));
            folder = blocked + QStringLiteral("/more/settings");
        }
        std::unique_ptr<TmpfsMount> disk;
        if (block == QLatin1String("disk")) {
            // A 64k tmpfs mount; when it cannot be had, the row is skipped with the mount's own
            // error text.
            disk = std::make_unique<TmpfsMount>("size=64k");
            if (!disk->ok())
                QSKIP(qPrintable(disk->error()));
            folder = disk->path();
        }
        const QString path = folder + QStringLiteral("/Halvergate.ini");
        // Only these two rows start with a file; the others have none when the store first writes.
        if (block == QLatin1String("file") || block == QLatin1String("folder"))
            writeFile(path, "[Tessaloop]\nText1=5\n");
        // The disk is filled after any file is written, so the store's write is the one that finds
        // no room.
        if (disk)
            QVERIFY(disk->fill());

        QString expected;
        std::unique_ptr<ModeChange> mode;
        if (block == QLatin1String("file")) {
            mode = std::make_unique<ModeChange>(path, 0444);
            expected = QStringLiteral("the file %1 is read-only").arg(path);
            // Skipped if the 0444 mode does not stop this process from opening the file for
            // writing.
            if (!writeRefused(path))
                QSKIP("this process writes read-only files anyway");
        } else if (block == QLatin1String("disk")) {
            expected = QStringLiteral("the disk that holds %1 is full").arg(path);
        } else if (block == QLatin1String("no folder")) {
            mode = std::make_unique<ModeChange>(blocked, 0555);
            expected = QStringLiteral("the folder %1 cannot be made: the folder %2 is read-only").arg(folder, blocked);
            if (canCreateIn(blocked))
                QSKIP("this process writes into read-only folders anyway");
        } else {
            mode = std::make_unique<ModeChange>(folder, 0555);
            expected = QStringLiteral("the folder %1 is read-only").arg(folder);
            if (canCreateIn(folder))
                QSKIP("this process writes into read-only folders anyway");
        }
        // Taken after the block is in place; for rows without a file this is whatever readFile
        // gives for a missing path, so the check after sync also shows that nothing was created.
        const QByteArray before = readFile(path);

        // The store is given the path itself, which may lie on the tmpfs or below the folder not
        // yet made.
        SettingsStore store(path);
        store.save(QStringLiteral("Text1"), QStringLiteral("12"));
        QVERIFY(!store.sync());
        QCOMPARE(store.writeError(), expected);
        QCOMPARE(readFile(path), before);
        // Still failing: the next write is tried and reported again.
        store.save(QStringLiteral("Volume Level"), QStringLiteral("40"));
        QVERIFY(!store.sync());
        QCOMPARE(store.writeError(), expected);

        // The block lifted, the next write works and carries what waited.
        mode.reset();
        if (disk)
            disk->makeRoom();
        QVERIFY2(store.sync(), qPrintable(store.writeError()));
        QVERIFY(store.writeError().isEmpty());
        const QByteArray after = readFile(path);
        // Both values saved during the failures reach the file. The key with a space appears as
        // Volume%20Level, its escaped form in the INI text.
        QVERIFY2(after.contains("Text1=12") && after.contains("Volume%20Level=40"), after.constData());
    }

    // Other programs' groups in the file stay with their values.
    void otherGroupsAreKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no section of ours yet")
            << QByteArray("[General]\ntop=1\n\n[Other]\n; a comment\nkey=\"a, b\"\nlist=a, b\n");
        QTest::newRow("ours in the middle")
            << QByteArray("top=1\n[A]\nx=1\n\n[Tessaloop]\nText1=5\nFiles=\n\n[Z]\nz=\\x41\\n\n");
        QTest::newRow("a subgroup of ours")
            << QByteArray("[Tessaloop]\nText1=5\nSub\\x=1\n\n[Tessaloop%2FDeep]\ny=2\n");
    }
    void otherGroupsAreKept()
    {
        QFETCH(QByteArray, file);
        TestHome home;
        writeFile(home.settingsFile(), file);
        // Taken from the original bytes before any store touches them; the store must change only
        // Text1.
        QMap<QString, QString> expected = asQSettingsReads(file, home.path());
        {
            SettingsStore store;
            store.save(QStringLiteral("Text1"), QStringLiteral("7"));
            QVERIFY(store.sync());
        }
        expected.insert(g(QStringLiteral("Text1")), QStringLiteral("7"));
        QCOMPARE(asQSettingsReads(readFile(home.settingsFile()), home.path()), expected);
    }

    // A bare comma-separated value another program wrote comes back as
    // written, not as QSettings' list.
    void listValueReadAsWritten()
    {
        // Written by hand with blanks around the commas, the form QSettings reads as a list.
        TestHome home;
        writeFile(home.settingsFile(), "[Tessaloop]\nText1=a, b ,c\n");
        SettingsStore store;
        QVERIFY(store.backupPath().isEmpty());
        // The list's parts come back trimmed and joined with bare commas, and the file is not
        // treated as damaged.
        QCOMPARE(store.get(QStringLiteral("Text1")), QStringLiteral("a,b,c"));
    }

    // Another program changed the file since it was read: its keys stay,
    // what this store saved wins.
    void changeOnDiskIsMerged()
    {
        // The store reads Text1=5 and Option1=1, then saves only Text1, before another program
        // replaces the file.
        TestHome home;
        writeFile(home.settingsFile(), "[Tessaloop]\nText1=5\nOption1=1\n");
        SettingsStore store;
        store.save(QStringLiteral("Text1"), QStringLiteral("6"));
        writeFile(home.settingsFile(), "[Other]\nk=v\n\n[Tessaloop]\nText1=9\nOption1=0\nLastFolder=/m\n");
        // sync merges: Other/k and LastFolder from disk are kept, Text1 keeps the store's 6 over
        // the 9 on disk, and Option1, never saved here, takes the disk's 0.
        QVERIFY(store.sync());
        const QMap<QString, QString> expected{{QStringLiteral("Other/k"), QStringLiteral("v")},
                                              {g(QStringLiteral("Text1")), QStringLiteral("6")},
                                              {g(QStringLiteral("Option1")), QStringLiteral("0")},
                                              {g(QStringLiteral("LastFolder")), QStringLiteral("/m")}};
        QCOMPARE(asQSettingsReads(readFile(home.settingsFile()), home.path()), expected);
        QCOMPARE(store.get(QStringLiteral("Option1")), QStringLiteral("0"));
    }

    // Stores of one file share their values, and what was saved reaches the
    // file even when nobody asked for a write.
    void storesOfOneFileShareTheirValues()
    {
        TestHome home;
        {
            SettingsStore first;
            first.save(QStringLiteral("Text1"), QStringLiteral("3"));
            // A temporary store of the same file already sees the 3 that first saved, although
            // nothing has been synced.
            QCOMPARE(SettingsStore().get(QStringLiteral("Text1")), QStringLiteral("3"));
            SettingsStore second;
            second.remove(QStringLiteral("Text1"));
            // A removal through second is seen by first at once.
            QVERIFY(!first.contains(QStringLiteral("Text1")));
            second.save(QStringLiteral("Text1"), QStringLiteral("4"));
        }
        // No sync was asked for; once all stores are gone the file holds just the last value,
        // Text1=4.
        QCOMPARE(asQSettingsReads(readFile(home.settingsFile()), home.path()),
                 (QMap<QString, QString>{{g(QStringLiteral("Text1")), QStringLiteral("4")}}));
    }

    // The folder deleted while the program runs: the next write makes it
    // again and puts back every value, not only the ones changed since.
    void deletedFolderIsMadeAgain()
    {
        TestHome home;
        SettingsStore store;
        store.save(QStringLiteral("Text1"), QStringLiteral("12"));
        store.save(QStringLiteral("Volume Level"), QStringLiteral("40"));
        QVERIFY(store.sync());
        // The whole config folder is deleted along with the file.
        QVERIFY(QDir(home.configHome()).removeRecursively());

        store.save(QStringLiteral("Option1"), QStringLiteral("0"));
        // QSettings also writes by itself once the event loop runs.
        QVERIFY(passPostedEvents());
        QVERIFY2(store.sync(), qPrintable(store.writeError()));
        QVERIFY(store.writeError().isEmpty());

        // All three keys are expected, including Text1 and Volume Level, which were synced before
        // the folder was deleted and not saved since.
        const QMap<QString, QString> expected{{g(QStringLiteral("Text1")), QStringLiteral("12")},
                                              {g(QStringLiteral("Volume Level")), QStringLiteral("40")},
                                              {g(QStringLiteral("Option1")), QStringLiteral("0")}};
        QCOMPARE(asQSettingsReads(readFile(home.settingsFile()), home.path()), expected);
    }

    void saveFailureIsToldOncePerSpell_data()
    {
        QTest::addColumn<QList<bool>>("writes"); // true: the write worked
        // Indexes into writes: the row with writes true, false, false, true, false is told at 1,
        // the first failure; not at 2, the same spell; the good write at 3 ends the spell, so 4 is
        // told again.
        QTest::addColumn<QList<int>>("toldAfter"); // which writes the user hears about
        QTest::newRow("never fails") << QList<bool>{true, true} << QList<int>();
        QTest::newRow("keeps failing") << QList<bool>{false, false, false} << QList<int>{0};
        QTest::newRow("fails again after a good write")
            << QList<bool>{true, false, false, true, false} << QList<int>{1, 4};
    }
    void saveFailureIsToldOncePerSpell()
    {
        QFETCH(QList<bool>, writes);
        QFETCH(QList<int>, toldAfter);
        SaveFailureNotice notice;
        QList<int> told;
        for (int i = 0; i < writes.size(); ++i) {
            // afterWrite takes whether the write worked and the reason; a non-empty result is the
            // text to show, and it must carry the reason.
            const QString text =
                notice.afterWrite(writes[i], QStringLiteral("the file /x/Halvergate.ini is read-only"));
            if (!text.isEmpty()) {
                told << i;
                QVERIFY2(text.contains(QStringLiteral("the file /x/Halvergate.ini is read-only")), qPrintable(text));
            }
        }
        QCOMPARE(told, toldAfter);
    }
};

// main is written out, rather than QTEST_MAIN, so that enterPrivateMounts runs before the
// QCoreApplication is created.
int main(int argc, char *argv[])
{
    enterPrivateMounts();
    QCoreApplication app(argc, argv);
    TestSettingsFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_settings_file.moc"
