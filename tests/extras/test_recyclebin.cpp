/*
 * Tests for moving a file to the trash in the XDG trash layout: a files folder with the moved file
 * and an info folder with a matching .trashinfo. Each test makes a throwaway home with TestHome,
 * creates files, calls SendToRecycleBin and checks the returned Result (moved, reason,
 * trashedPath, infoPath) against what is on disk. Tests about another file system mount a tmpfs
 * inside the private mount namespace that main enters first. If no mount can be made, those tests
 * skip with the reason recorded in g_noMounts. The helpers read files, pick the lines of a
 * .trashinfo apart and list folders in name order, so comparisons do not depend on directory
 * order.
 */
#include "files/HomeTrash.h"
#include "RecycleBin.h"
#include "support/DacOverrideOff.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why tmpfs mounts cannot be made here, or empty when they can.
QString g_noMounts;

// Runs before any thread exists: a private mount namespace, so the tmpfs
// mounts of the tests vanish with the process whatever happens.
void enterPrivateMounts()
{
    // Unsharing needs the right to manage mounts. Without it, g_noMounts keeps the strerror text,
    // every TmpfsMount reports it, and the tmpfs tests skip instead of failing.
    if (::unshare(CLONE_NEWNS) != 0) {
        g_noMounts = QStringLiteral("no private mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A new namespace can still share mount events with its parent when "/" is a shared mount.
    // Making every mount below "/" private keeps the test mounts from showing up outside the
    // process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        g_noMounts = QStringLiteral("mounts cannot be made private: ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A tmpfs mounted on a temporary folder for as long as it lives.
class TmpfsMount
{
public:
    // m_dir is built before this body runs, so the folder to mount on already exists. The default
    // mode=1777 makes the tmpfs top world-writable and sticky, like /tmp, so files and a
    // .Trash-uid can be made there. On failure only m_error is set and ok() stays false.
    explicit TmpfsMount(const QByteArray &options = "mode=1777")
    {
        if (!g_noMounts.isEmpty()) {
            m_error = g_noMounts;
            return;
        }
        if (::mount("tessaloop-test", m_dir.path().toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0)
            m_error = QStringLiteral("mounting a tmpfs failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        else
            m_mounted = true;
    }
    // MNT_DETACH unmounts even while something on the tmpfs is still open. The QTemporaryDir
    // member is destroyed after this body, so it removes the emptied mount point.
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    // The mount stays marked as mounted either way, so the destructor still detaches it. The
    // result is false when the remount fails.
    bool remountReadOnly()
    {
        return ::mount(nullptr, m_dir.path().toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool ok() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The two lines of a .trashinfo after its group line.
struct Info
{
    // The whole group line, brackets included.
    QByteArray group;
    // Still percent-encoded, exactly as written after "Path=".
    QByteArray path;
    QByteArray deletionDate;
    // Counts every non-empty line, known or not, so a test can check that no extra keys were
    // written.
    int lines = 0;
};

// Splits on '\n' and skips empty pieces, so a trailing newline is not counted. For a repeated key
// the last one wins. mid(5) and mid(13) drop the five bytes of "Path=" and the thirteen of
// "DeletionDate=".
Info parseInfo(const QString &infoPath)
{
    Info info;
    const QList<QByteArray> lines = readAll(infoPath).split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        ++info.lines;
        if (line.startsWith('['))
            info.group = line;
        else if (line.startsWith("Path="))
            info.path = line.mid(5);
        else if (line.startsWith("DeletionDate="))
            info.deletionDate = line.mid(13);
    }
    return info;
}

QStringList entries(const QString &folder)
{
    // Hidden and System also list dot files and broken links. Sorting by name makes "song.2.mp3"
    // come before "song.mp3", because '2' sorts before 'm'.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString realFolder(const QString &path)
{
    // Resolves links, so expected paths match the real folder the trash code records. It gives an
    // empty string for a path that does not exist.
    return QFileInfo(path).canonicalFilePath();
}

}

class TestRecycleBin : public QObject
{
    Q_OBJECT

private slots:
    void homeTrashTakesTheFileWithItsInfo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encodedName");
        // Expected names are the UTF-8 bytes percent-encoded: é is C3 A9 and becomes %C3%A9, a
        // blank becomes %20, '%' becomes %25, '#' becomes %23, '?' becomes %3F and a newline
        // becomes %0A.
        QTest::newRow("plain") << "song.mp3" << QByteArray("song.mp3");
        QTest::newRow("blank and accent") << "a bé.mp3" << QByteArray("a%20b%C3%A9.mp3");
        QTest::newRow("percent and hash") << "100% #1?.mp3" << QByteArray("100%25%20%231%3F.mp3");
        QTest::newRow("newline") << "two\nlines.mp3" << QByteArray("two%0Alines.mp3");
        QTest::newRow("no extension") << "README" << QByteArray("README");
    }
    void homeTrashTakesTheFileWithItsInfo()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, encodedName);
        TestHome home;
        // The folder name holds a blank, so the encoding of the folder part is tested too.
        const QString folder = realFolder(home.makeDir(QStringLiteral("Music/my files")));
        const QString path = folder + QLatin1Char('/') + name;
        touchFile(path);

        // DeletionDate holds whole seconds only, so one second of slack on each side keeps the
        // range check from failing at a second boundary.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const RecycleBin::Result r = SendToRecycleBin(path, 1);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QVERIFY2(r.moved, qPrintable(r.reason));
        QVERIFY(!QFile::exists(path));
        const QString trash = home.dataHome() + QStringLiteral("/Trash");
        // The home trash lies under the data home that TestHome sets up.
        QCOMPARE(homeTrashFolder(), trash);
        QCOMPARE(r.trashedPath, trash + QStringLiteral("/files/") + name);
        QCOMPARE(r.infoPath, trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        QCOMPARE(readAll(r.trashedPath), QByteArray("x"));

        const Info info = parseInfo(r.infoPath);
        QCOMPARE(info.group, QByteArray("[Trash Info]"));
        // Group, Path and DeletionDate, with no other lines.
        QCOMPARE(info.lines, 3);
        // Home trash: the absolute place, every byte outside the plain set encoded.
        QCOMPARE(info.path, QFile::encodeName(folder).replace(" ", "%20") + '/' + encodedName);
        // Decoding must give back the exact original bytes, newline row included.
        QCOMPARE(QByteArray::fromPercentEncoding(info.path), QFile::encodeName(path));
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(info.deletionDate), Qt::ISODate);
        // A local time with no fraction and no zone suffix.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                     .match(QString::fromLatin1(info.deletionDate))
                     .hasMatch(),
                 info.deletionDate.constData());
        QVERIFY(when >= before && when <= after);
    }

    void sameNameTwiceKeepsBoth()
    {
        TestHome home;
        const QString a = home.makeDir(QStringLiteral("a")) + QStringLiteral("/song.mp3");
        const QString b = home.makeDir(QStringLiteral("b")) + QStringLiteral("/song.mp3");
        const QString c = home.makeDir(QStringLiteral("c")) + QStringLiteral("/song.mp3");
        // Each file holds its own path, so the checks below can tell which one landed under which
        // name.
        for (const QString &p : {a, b, c}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(p.toUtf8());
        }
        QVERIFY(SendToRecycleBin(a, 1).moved);
        QVERIFY(SendToRecycleBin(b, 1).moved);
        QVERIFY(SendToRecycleBin(c, 1).moved);

        const QString trash = home.dataHome() + QStringLiteral("/Trash");
        // The first move keeps the plain name. Later ones get a counter before the extension,
        // starting at 2.
        QCOMPARE(entries(trash + QStringLiteral("/files")), (QStringList{"song.2.mp3", "song.3.mp3", "song.mp3"}));
        QCOMPARE(readAll(trash + QStringLiteral("/files/song.mp3")), a.toUtf8());
        QCOMPARE(readAll(trash + QStringLiteral("/files/song.2.mp3")), b.toUtf8());
        QCOMPARE(parseInfo(trash + QStringLiteral("/info/song.3.mp3.trashinfo")).path,
                 QFile::encodeName(realFolder(home.path() + QStringLiteral("/c"))) + "/song.mp3");
    }

    void aLeftoverInfoFileIsNotOverwritten()
    {
        // Another program may have claimed a name by its info file alone.
        TestHome home;
        const QString trash = home.dataHome() + QStringLiteral("/Trash");
        QDir().mkpath(trash + QStringLiteral("/info"));
        // Only the info file exists, with no matching entry in files.
        QFile claim(trash + QStringLiteral("/info/song.mp3.trashinfo"));
        QVERIFY(claim.open(QIODevice::WriteOnly));
        claim.write("claimed");
        claim.close();
        const QString path = touchFile(home.path() + QStringLiteral("/song.mp3"));

        const RecycleBin::Result r = SendToRecycleBin(path, 1);
        QVERIFY(r.moved);
        // The name is taken by the info file alone, so the move must pick the next counter and
        // leave the claim's content as it was.
        QCOMPARE(r.trashedPath, trash + QStringLiteral("/files/song.2.mp3"));
        QCOMPARE(readAll(claim.fileName()), QByteArray("claimed"));
    }

    void missingDataHomeIsMadeFirst()
    {
        TestHome home;
        const QString data = home.path() + QStringLiteral("/not/yet/there");
        // A data home whose parent folders do not exist yet.
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        const QString path = touchFile(home.path() + QStringLiteral("/song.mp3"));
        const QDir before = QDir::current();

        const RecycleBin::Result r = SendToRecycleBin(path, 1);
        QVERIFY2(r.moved, qPrintable(r.reason));
        QCOMPARE(r.trashedPath, data + QStringLiteral("/Trash/files/song.mp3"));
        QVERIFY(QFile::exists(r.trashedPath));
        // Nothing may be made relative to the working directory.
        QVERIFY(!QFile::exists(before.filePath(QStringLiteral("files/song.mp3"))));
        // In QFile permission flags, 0x0070 covers the group and 0x0007 everyone else. The created
        // Trash folder must give neither of them any access.
        QCOMPARE(QFileInfo(data + QStringLiteral("/Trash")).permissions() & 0x0077, 0);
    }

    void relativeDataHomeMeansTheDefault()
    {
        TestHome home;
        // A relative XDG_DATA_HOME is ignored, and the default under .local/share is used.
        qputenv("XDG_DATA_HOME", "relative/data");
        QCOMPARE(homeTrashFolder(), home.path() + QStringLiteral("/.local/share/Trash"));
    }

    void aNameTooLongForItsInfoFileIsShortened()
    {
        TestHome home;
        // 252 bytes: fits as a file name, but not with ".trashinfo" behind it.
        const QString longName = QString(121, QChar(0xE9)) + QStringLiteral("abcdef.mp3");
        QCOMPARE(longName.toUtf8().size(), 252);
        const QString path = touchFile(home.path() + QLatin1Char('/') + longName);
        QVERIFY(QFile::exists(path));

        const RecycleBin::Result r = SendToRecycleBin(path, 1);
        QVERIFY2(r.moved, qPrintable(r.reason));
        const QString stored = QFileInfo(r.trashedPath).fileName();
        QVERIFY(stored.endsWith(QStringLiteral(".mp3")));
        // Ten is the length of ".trashinfo", so the info file name must fit as well.
        QVERIFY(stored.toUtf8().size() + 10 <= 255);
        // Shortening must not cut a two-byte character in half, which would decode to U+FFFD.
        QVERIFY(!stored.contains(QChar::ReplacementCharacter));
        // The info file still records the full, unshortened original path.
        QCOMPARE(QByteArray::fromPercentEncoding(parseInfo(r.infoPath).path), QFile::encodeName(path));
    }

    void theFileStaysWhenTheTrashCannotTakeIt_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("already gone") << "gone"
                                      << "No such file or directory";
        QTest::newRow("folder gone") << "folder gone"
                                     << "No such file or directory";
        QTest::newRow("folder not writable") << "read-only folder"
                                             << "Permission denied";
        QTest::newRow("empty path") << "empty"
                                    << "No such file or directory";
        QTest::newRow("other mode") << "mode 0"
                                    << "Files are only ever moved to the trash";
    }
    void theFileStaysWhenTheTrashCannotTakeIt()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        TestHome home;
        const QString folder = home.makeDir(QStringLiteral("music"));
        QString path = folder + QStringLiteral("/song.mp3");
        int mode = 1;
        std::unique_ptr<ModeChange> readOnly;
        std::unique_ptr<DacOverrideOff> asUser;
        if (situation == QLatin1String("folder gone"))
            path = folder + QStringLiteral("/gone/song.mp3");
        if (situation == QLatin1String("empty"))
            path.clear();
        if (situation != QLatin1String("gone") && situation != QLatin1String("folder gone") && !path.isEmpty())
            touchFile(path);
        if (situation == QLatin1String("read-only folder")) {
            // The folder becomes 0555. DacOverrideOff takes away any right to override file
            // permissions, so a run as root still sees the write fail.
            readOnly = std::make_unique<ModeChange>(folder, 0555);
            asUser = std::make_unique<DacOverrideOff>();
        }
        if (situation == QLatin1String("mode 0"))
            mode = 0;

        const RecycleBin::Result r = SendToRecycleBin(path, mode);
        // The override goes first, in reverse order of setup, then the folder mode is restored.
        asUser.reset();
        readOnly.reset();
        QVERIFY(!r.moved);
        QCOMPARE(r.reason, reason);
        // Where a file was made, it must still be in place with its content "x".
        if (situation != QLatin1String("gone") && situation != QLatin1String("folder gone") && !path.isEmpty())
            QCOMPARE(readAll(path), QByteArray("x"));
        // Nothing half done is left in the trash.
        QCOMPARE(entries(home.dataHome() + QStringLiteral("/Trash/files")), QStringList());
        QCOMPARE(entries(home.dataHome() + QStringLiteral("/Trash/info")), QStringList());
    }

    void failureTextNamesFileAndReason()
    {
        const QString text = RecycleBin::failureText(QStringLiteral("/m/a b.mp3"), QStringLiteral("Permission denied"));
        // The path goes on its own line after the sentence, then a blank line, then the reason
        // with a full stop added.
        QCOMPARE(text, QStringLiteral("This file could not be moved to the trash:\n/m/a b.mp3\n\nPermission denied."));
    }

    void otherMountUsesTheTrashAtItsTop_data()
    {
        QTest::addColumn<QString>("dotTrash");
        QTest::addColumn<QString>("expectedTrash");
        const QString uid = QString::number(::getuid());
        // With no .Trash, the per-user .Trash-uid at the top is used. A .Trash counts only as a
        // real folder with the sticky bit, and then the user's folder inside it is used. Otherwise
        // the trash falls back to .Trash-uid.
        QTest::newRow("nothing there") << "none"
                                       << ".Trash-" + uid;
        QTest::newRow("sticky .Trash") << "sticky"
                                       << ".Trash/" + uid;
        QTest::newRow(".Trash without the sticky bit") << "plain"
                                                       << ".Trash-" + uid;
        QTest::newRow(".Trash as a link") << "link"
                                          << ".Trash-" + uid;
    }
    void otherMountUsesTheTrashAtItsTop()
    {
        QFETCH(QString, dotTrash);
        QFETCH(QString, expectedTrash);
        TestHome home;
        // The file lives on the tmpfs, which is a different mount from the test home, so the trash
        // at the mount's top must be used instead of the home trash.
        TmpfsMount mount;
        if (!mount.ok())
            QSKIP(qPrintable(mount.error()));
        const QString top = mount.path();
        if (dotTrash == QLatin1String("sticky") || dotTrash == QLatin1String("plain")) {
            QVERIFY(QDir().mkdir(top + QStringLiteral("/.Trash")));
            QCOMPARE(::chmod(QFile::encodeName(top + QStringLiteral("/.Trash")).constData(),
                             dotTrash == QLatin1String("sticky") ? 01777 : 0777),
                     0);
        }
        if (dotTrash == QLatin1String("link")) {
            // A sticky folder elsewhere on the mount, linked as .Trash.
            QVERIFY(QDir().mkdir(top + QStringLiteral("/elsewhere")));
            ::chmod(QFile::encodeName(top + QStringLiteral("/elsewhere")).constData(), 01777);
            // The link target is sticky, so only the link itself can make the trash refuse .Trash.
            QVERIFY(QFile::link(top + QStringLiteral("/elsewhere"), top + QStringLiteral("/.Trash")));
        }
        QDir().mkpath(top + QStringLiteral("/Albums/Live 1999"));
        const QString path = touchFile(top + QStringLiteral("/Albums/Live 1999/tränen.mp3"));

        const RecycleBin::Result r = SendToRecycleBin(path, 1);
        QVERIFY2(r.moved, qPrintable(r.reason));
        QVERIFY(!QFile::exists(path));
        const QString trash = top + QLatin1Char('/') + expectedTrash;
        QCOMPARE(r.trashedPath, trash + QStringLiteral("/files/tränen.mp3"));
        QCOMPARE(r.infoPath, trash + QStringLiteral("/info/tränen.mp3.trashinfo"));
        QCOMPARE(readAll(r.trashedPath), QByteArray("x"));
        // Relative to the top of the mount.
        QCOMPARE(parseInfo(r.infoPath).path, QByteArray("Albums/Live%201999/tr%C3%A4nen.mp3"));
        QFileInfo trashInfo(trash);
        // The chosen trash must be a real folder, not a link.
        QVERIFY(trashInfo.isDir() && !trashInfo.isSymLink());
        QCOMPARE(trashInfo.permissions() & 0x0077, 0);
        // The home trash is not touched.
        QVERIFY(!QFileInfo::exists(home.dataHome() + QStringLiteral("/Trash")));
        if (dotTrash == QLatin1String("link"))
            QCOMPARE(entries(top + QStringLiteral("/elsewhere")), QStringList());
    }

    void otherMountWithoutUsableTrashKeepsTheFile_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("read-only mount") << "read-only";
        // A .Trash-uid that exists but belongs to another user id must not be used.
        QTest::newRow(".Trash-uid of someone else") << "foreign";
    }
    void otherMountWithoutUsableTrashKeepsTheFile()
    {
        QFETCH(QString, situation);
        TestHome home;
        TmpfsMount mount;
        if (!mount.ok())
            QSKIP(qPrintable(mount.error()));
        const QString top = mount.path();
        const QString path = touchFile(top + QStringLiteral("/song.mp3"));
        const QString ownTrash = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
        if (situation == QLatin1String("foreign")) {
            QVERIFY(QDir().mkdir(ownTrash));
            // Giving the folder to another user id needs the right to change owners, and this
            // check fails without it.
            QCOMPARE(::chown(QFile::encodeName(ownTrash).constData(), ::getuid() + 4242, ::getgid()), 0);
        } else {
            QVERIFY(mount.remountReadOnly());
        }

        const RecycleBin::Result r = SendToRecycleBin(path, 1);
        QVERIFY(!r.moved);
        // The reason names the mount's top, so the user can see which file system has no usable
        // trash.
        QVERIFY2(r.reason.contains(top), qPrintable(r.reason));
        QCOMPARE(readAll(path), QByteArray("x"));
        // Neither copied home nor put into the other user's trash.
        QVERIFY(!QFileInfo::exists(home.dataHome() + QStringLiteral("/Trash/files/song.mp3")));
        QVERIFY(!QFileInfo::exists(ownTrash + QStringLiteral("/files")));
    }

    void aFileAtTheTopOfTheMountStoresItsName()
    {
        TestHome home;
        TmpfsMount mount;
        if (!mount.ok())
            QSKIP(qPrintable(mount.error()));
        const QString path = touchFile(mount.path() + QStringLiteral("/top level.mp3"));
        const RecycleBin::Result r = SendToRecycleBin(path, 1);
        QVERIFY2(r.moved, qPrintable(r.reason));
        // A file right at the top stores just its encoded name, with no leading slash.
        QCOMPARE(parseInfo(r.infoPath).path, QByteArray("top%20level.mp3"));
    }
};

int main(int argc, char *argv[])
{
    // If the namespace cannot be entered, the tests still run and the tmpfs tests skip with the
    // recorded reason.
    enterPrivateMounts();
    QCoreApplication app(argc, argv);
    TestRecycleBin test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_recyclebin.moc"
