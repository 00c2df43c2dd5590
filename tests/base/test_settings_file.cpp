#include "settings/SaveFailureNotice.h"
#include "settings/SettingsStore.h"
#include "support/DacOverrideOff.h"
#include "support/FileBytes.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool writeRefused(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    if (fd >= 0)
        ::close(fd);
    return fd < 0;
}

bool canCreateIn(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

// A tiny tmpfs, filled up, for as long as it lives. Needs root.
class FullDisk
{
public:
    explicit FullDisk(const QString &folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted)
            return;
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    void makeRoom() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler"); }
    QString m_folder;
    bool m_mounted = false;
};

}

// The settings file as the user may find it: damaged, replaced by a folder,
// read-only, or on a full disk.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // What QSettings itself reports once it has read the whole file.
        QTest::addColumn<int>("qtStatus");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<QString>("text1"); // read back with the default "10"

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
        QTest::newRow("NUL byte in a value") << QByteArray("[Tessaloop]\nText1=5\0x\n", 21) << noError << true << "10";
        QTest::newRow("NUL byte in a key") << QByteArray("[Tessaloop]\nTe\0xt1=5\n", 20) << noError << true << "10";
        QTest::newRow("NUL byte on a line of its own")
            << QByteArray("[Tessaloop]\nText1=5\n\0\n", 22) << formatError << true << "10";
        // Controls: readable files are used as they are.
        QTest::newRow("valid UTF-8") << QByteArray(
            "[Tessaloop]\nText1=5\nFiles=/m/Ørsted – 東京.mp3||MySeparator12||\n")
                                     << noError << false << "5";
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
            plain.allKeys();
            QCOMPARE(int(plain.status()), qtStatus);
        }

        writeFile(home.settingsFile(), bytes);
        SettingsStore store;
        QCOMPARE(store.get(QStringLiteral("Text1"), QStringLiteral("10")), text1);
        const QStringList aside = QDir(home.configHome()).entryList({QStringLiteral("Halvergate.ini.unreadable-*")});
        if (!keptAside) {
            QVERIFY(store.backupPath().isEmpty());
            QVERIFY2(aside.isEmpty(), qPrintable(aside.join(QLatin1Char(' '))));
            QCOMPARE(readFile(home.settingsFile()), bytes);
            return;
        }

        QCOMPARE(aside.size(), 1);
        QCOMPARE(store.backupPath(), home.configHome() + QLatin1Char('/') + aside.first());
        QVERIFY2(QRegularExpression(QStringLiteral("^Halvergate\\.ini\\.unreadable-\\d{8}-\\d{6}$"))
                     .match(aside.first())
                     .hasMatch(),
                 qPrintable(aside.first()));
        QCOMPARE(readFile(store.backupPath()), bytes);
        QVERIFY(!QFile::exists(home.settingsFile()));
        QCOMPARE(store.get(QStringLiteral("Files"), QStringLiteral("none")), QStringLiteral("none"));

        // A write after the format error is a good write, and told as one.
        store.save(QStringLiteral("Text1"), QStringLiteral("7"));
        QVERIFY(store.sync());
        QVERIFY(store.writeError().isEmpty());
        QVERIFY(readFile(home.settingsFile()).contains("Text1=7"));
        QCOMPARE(readFile(store.backupPath()), bytes);
    }

    void folderInPlaceOfTheFile()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.settingsFile()));
        writeFile(home.settingsFile() + QStringLiteral("/keep.txt"), "mine");
        {
            QSettings plain(home.settingsFile(), QSettings::IniFormat);
            plain.allKeys();
            QCOMPARE(plain.status(), QSettings::AccessError);
        }

        SettingsStore store;
        QVERIFY(store.backupPath().isEmpty());
        QCOMPARE(store.get(QStringLiteral("Text1"), QStringLiteral("10")), QStringLiteral("10"));
        store.save(QStringLiteral("Text1"), QStringLiteral("7"));
        QCOMPARE(store.get(QStringLiteral("Text1"), QStringLiteral("10")), QStringLiteral("7"));
        QVERIFY(!store.sync());
        QCOMPARE(store.writeError(), home.settingsFile() + QStringLiteral(" is a folder, not a file"));
        QVERIFY(QFileInfo(home.settingsFile()).isDir());
        QCOMPARE(readFile(home.settingsFile() + QStringLiteral("/keep.txt")), QByteArray("mine"));
    }

    void writeFailureNamesItsReason_data()
    {
        QTest::addColumn<QString>("block");
        QTest::newRow("read-only file") << QStringLiteral("file");
        QTest::newRow("read-only folder") << QStringLiteral("folder");
        QTest::newRow("read-only folder, no file yet") << QStringLiteral("empty folder");
        QTest::newRow("full disk") << QStringLiteral("disk");
    }
    void writeFailureNamesItsReason()
    {
        QFETCH(QString, block);
        TestHome home;
        // Root writes into read-only files and folders otherwise.
        DacOverrideOff noOverride;
        QString folder = home.configHome();
        std::unique_ptr<FullDisk> disk;
        if (block == QLatin1String("disk")) {
            folder = home.path() + QStringLiteral("/small");
            disk = std::make_unique<FullDisk>(folder);
            if (!disk->mounted())
                QSKIP("mounting a small tmpfs is not allowed here (it needs root)");
        }
        const QString path = folder + QStringLiteral("/Halvergate.ini");
        if (block == QLatin1String("file") || block == QLatin1String("folder"))
            writeFile(path, "[Tessaloop]\nText1=5\n");

        QString expected;
        std::unique_ptr<ModeChange> mode;
        if (block == QLatin1String("file")) {
            mode = std::make_unique<ModeChange>(path, 0444);
            expected = QStringLiteral("the file %1 is read-only").arg(path);
            if (!writeRefused(path))
                QSKIP("this process writes read-only files anyway");
        } else if (block == QLatin1String("disk")) {
            expected = QStringLiteral("the disk that holds %1 is full").arg(path);
        } else {
            mode = std::make_unique<ModeChange>(folder, 0555);
            expected = QStringLiteral("the folder %1 is read-only").arg(folder);
            if (canCreateIn(folder))
                QSKIP("this process writes into read-only folders anyway");
        }
        const QByteArray before = readFile(path);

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
        QVERIFY2(after.contains("Text1=12") && after.contains("Volume%20Level=40"), after.constData());
    }

    void saveFailureIsToldOncePerSpell_data()
    {
        QTest::addColumn<QList<bool>>("writes"); // true: the write worked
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

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
