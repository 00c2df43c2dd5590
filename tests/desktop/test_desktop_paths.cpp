/*
 * Checks three desktop helpers against real files in a temporary tree. The first is how
 * CommandLinePaths sorts command-line arguments into files, folders, missing paths and names that
 * are not UTF-8, and how it shows and reports them. The second is how ProgramFolder picks the
 * folder holding the program's companion files. The third is how TrackNames and TrackMetadata turn
 * a path and its tags into a title, a file URL and the map the media-player interface sends.
 * initTestCase builds the shared tree once under m_dir before the other slots run, and each
 * data-driven slot checks one call per row against that row's expectations.
 */
#include "CommandLinePaths.h"
#include "ProgramFolder.h"
#include "TrackMetadata.h"

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

// Paths from the command line, where the companion files are, and what a
// track looks like to the desktop.
class TestDesktopPaths : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of m_dir, set in initTestCase; it is empty until then, so touch must not run earlier.
    QString m_root;

    // Makes a one-byte file at relative below m_root, creating its parent folders first, and
    // returns the absolute path.
    QString touch(const QString &relative)
    {
        const QString path = m_root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // m_root must be set before the first touch, which builds every path from it.
        m_root = m_dir.path();
        // Files the rows expect to exist: a name with a space and a hash for the percent-encoded
        // URL row, and é for the UTF-8 URL row.
        touch(QStringLiteral("work/a.mp3"));
        touch(QStringLiteral("work/with space #1.mp3"));
        touch(QStringLiteral("work/é.mp3"));
        touch(QStringLiteral("work/notes.txt"));
        // sub and sub/deeper give the folder rows real folders to find.
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/work/sub/deeper")));
    }

    // "@" stands for the root of the test tree; the working folder is @/work.
    void sortsEachPath_data()
    {
        // Each row gives the arguments and the three lists parse should return; an argument that
        // is in none of the three is dropped.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("missing");
        const QStringList none;
        // Files come back as absolute paths, and any file type counts, not only music.
        QTest::newRow("absolute file") << QStringList{"@/work/a.mp3"} << QStringList{"@/work/a.mp3"} << none << none;
        QTest::newRow("any file type") << QStringList{"@/work/notes.txt"} << QStringList{"@/work/notes.txt"} << none
                                       << none;
        QTest::newRow("relative file") << QStringList{"a.mp3"} << QStringList{"@/work/a.mp3"} << none << none;
        // Relative arguments are resolved against the working folder and cleaned, so
        // ./sub/../a.mp3 ends as @/work/a.mp3.
        QTest::newRow("relative with dots")
            << QStringList{"./sub/../a.mp3"} << QStringList{"@/work/a.mp3"} << none << none;
        // Folders always come back with exactly one trailing slash, however many the argument had.
        QTest::newRow("absolute folder") << QStringList{"@/work/sub"} << none << QStringList{"@/work/sub/"} << none;
        QTest::newRow("folder with trailing slashes")
            << QStringList{"@/work/sub//"} << none << QStringList{"@/work/sub/"} << none;
        // Trailing slashes go from both forms alike.
        QTest::newRow("file with a trailing slash")
            << QStringList{"@/work/a.mp3/"} << QStringList{"@/work/a.mp3"} << none << none;
        QTest::newRow("relative file with a trailing slash")
            << QStringList{"a.mp3/"} << QStringList{"@/work/a.mp3"} << none << none;
        QTest::newRow("folder with doubled slash")
            << QStringList{"@/work//sub/deeper"} << none << QStringList{"@/work/sub/deeper/"} << none;
        QTest::newRow("relative folder") << QStringList{"sub"} << none << QStringList{"@/work/sub/"} << none;
        QTest::newRow("working folder itself") << QStringList{"."} << none << QStringList{"@/work/"} << none;
        QTest::newRow("root folder") << QStringList{"/"} << none << QStringList{"/"} << none;
        // Missing paths are listed as typed, not resolved: nope.mp3 stays relative.
        QTest::newRow("missing relative") << QStringList{"nope.mp3"} << none << none << QStringList{"nope.mp3"};
        QTest::newRow("missing absolute") << QStringList{"@/gone/b.mp3"} << none << none << QStringList{"@/gone/b.mp3"};
        // File URLs are percent-decoded: %20 gives a space and %23 a hash.
        QTest::newRow("file URL, percent-encoded") << QStringList{"file://@/work/with%20space%20%231.mp3"}
                                                   << QStringList{"@/work/with space #1.mp3"} << none << none;
        QTest::newRow("file URL, UTF-8") << QStringList{"file://@/work/%C3%A9.mp3"} << QStringList{"@/work/é.mp3"}
                                         << none << none;
        // A localhost host counts as this machine. Any other host sends the URL to missing
        // unchanged, as do a URL to a file that is not there and any other scheme.
        QTest::newRow("file URL of localhost")
            << QStringList{"file://localhost@/work/a.mp3"} << QStringList{"@/work/a.mp3"} << none << none;
        QTest::newRow("file URL of a folder")
            << QStringList{"file://@/work/sub/"} << none << QStringList{"@/work/sub/"} << none;
        QTest::newRow("file URL of another host") << QStringList{"file://elsewhere@/work/a.mp3"} << none << none
                                                  << QStringList{"file://elsewhere@/work/a.mp3"};
        QTest::newRow("missing file URL")
            << QStringList{"file://@/work/gone.mp3"} << none << none << QStringList{"file://@/work/gone.mp3"};
        QTest::newRow("other scheme") << QStringList{"https://example.org/a.mp3"} << none << none
                                      << QStringList{"https://example.org/a.mp3"};
        // An empty argument lands in no list at all.
        QTest::newRow("empty argument") << QStringList{""} << none << none << none;
        // Each list keeps the order of the arguments, and the repeated a.mp3 appears twice in
        // files.
        QTest::newRow("order kept within each kind")
            << QStringList{"sub", "a.mp3", "x.mp3", "@/work/sub/deeper", "notes.txt", "a.mp3", "y"}
            << QStringList{"@/work/a.mp3", "@/work/notes.txt", "@/work/a.mp3"}
            << QStringList{"@/work/sub/", "@/work/sub/deeper/"} << QStringList{"x.mp3", "y"};
    }
    void sortsEachPath()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, missing);
        // Every @ in the four lists becomes m_root, so the rows compare as absolute paths.
        for (QStringList *list : {&arguments, &files, &folders, &missing})
            list->replaceInStrings(QStringLiteral("@"), m_root);

        // The working folder is @/work, so the relative rows resolve there.
        const CommandLinePaths paths = CommandLinePaths::parse(arguments, m_root + QStringLiteral("/work"));
        QCOMPARE(paths.files, files);
        QCOMPARE(paths.folders, folders);
        QCOMPARE(paths.missing, missing);
    }

    void oneMessageNamesEverySkippedPath()
    {
        CommandLinePaths paths;
        paths.missing = QStringList{QStringLiteral("x.mp3"), QStringLiteral("/y/z")};
        // Missing paths come under one heading, one per line.
        QCOMPARE(paths.skippedMessage(), QStringLiteral("These paths do not exist and were not added:\nx.mp3\n/y/z"));
        paths.notUtf8 = QStringList{QStringLiteral("caf\\xE9.mp3")};
        // notUtf8 adds a second section after a blank line, and the missing section stays first.
        QCOMPARE(paths.skippedMessage(),
                 QStringLiteral("These paths do not exist and were not added:\nx.mp3\n/y/z\n\n"
                                "These names are not valid UTF-8, which the lists cannot hold, and were not added:\n"
                                "caf\\xE9.mp3"));
    }

    // A name that is no UTF-8 exists, but the lists (text) cannot hold it:
    // the message says so instead of calling it missing.
    void aNameThatIsNoUtf8IsNamedForWhatItIs()
    {
        const QByteArray folder = QFile::encodeName(m_root + QStringLiteral("/work"));
        const QByteArray latin1 = folder + "/caf\xe9.mp3";
        // QFile cannot name it: it is made with open(2).
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The name is checked to exist, so its place in notUtf8 below is not for being absent.
        QVERIFY(::access(latin1.constData(), F_OK) == 0);

        // This overload takes the raw bytes of the arguments and of the working folder. The
        // relative name, the absolute path and the percent-encoded URL of the same Latin-1 file
        // all go to notUtf8, and so does a name that does not exist. So the UTF-8 check comes
        // before any existence check, and a valid a.mp3 beside them still goes to files.
        const CommandLinePaths paths = CommandLinePaths::parse(
            QList<QByteArray>{"caf\xe9.mp3", latin1, "file://" + folder + "/caf%E9.mp3", "a.mp3", "gone\xff.mp3"},
            QFile::encodeName(m_root + QStringLiteral("/work")));
        QCOMPARE(paths.files, QStringList{m_root + QStringLiteral("/work/a.mp3")});
        // notUtf8 holds each argument as typed, with the bytes that are not UTF-8 shown as
        // readable shows them. The URL keeps its %E9, which decodes only to bytes that are not
        // UTF-8.
        QCOMPARE(paths.notUtf8, (QStringList{QStringLiteral("caf\\xE9.mp3"), QString::fromUtf8(folder) + QStringLiteral("/caf\\xE9.mp3"),
                                             QStringLiteral("file://") + QString::fromUtf8(folder) + QStringLiteral("/caf%E9.mp3"),
                                             QStringLiteral("gone\\xFF.mp3")}));
        QVERIFY(paths.missing.isEmpty());
    }

    // readable decodes valid UTF-8 and shows each byte of an invalid sequence as a backslash, x
    // and two upper-case hex digits.
    void readableNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("a.mp3") << QStringLiteral("a.mp3");
        QTest::newRow("UTF-8") << QByteArray("\xc3\xa9t\xc3\xa9") << QStringLiteral("été");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QStringLiteral("caf\\xE9");
        // A sequence cut off at the end escapes both of its bytes, while the valid a before it
        // stays plain.
        QTest::newRow("cut short") << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
        // An overlong two-byte form counts as invalid, and both of its bytes are escaped.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
        // A valid four-byte sequence decodes to one character.
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x8e\xb5") << QStringLiteral("🎵");
    }
    void readableNames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(CommandLinePaths::readable(bytes), shown);
    }

    // resolve gets prefix/bin and returns either it or prefix/share/tessaloop. Entries ending in a
    // slash are made as folders, and the others as empty files.
    void programFolder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        // Any companion in bin makes bin win: the Samples folder, HAND-M.CUR, or a .cjs file, here
        // one folder down.
        QTest::newRow("build tree: samples beside") << QStringList{"bin/Samples/"} << "bin";
        QTest::newRow("build tree: cursor beside") << QStringList{"bin/HAND-M.CUR"} << "bin";
        QTest::newRow("build tree: skin beside") << QStringList{"bin/x/o.cjs"} << "bin";
        QTest::newRow("installed") << QStringList{"share/tessaloop/Samples/"} << "share/tessaloop";
        // The installed data folder counts even when it is empty.
        QTest::newRow("installed, empty data folder") << QStringList{"share/tessaloop/"} << "share/tessaloop";
        QTest::newRow("beside wins over installed")
            << QStringList{"bin/drag.ico", "share/tessaloop/HAND-M.CUR"} << "bin";
        // With no companions anywhere, bin is the fallback.
        QTest::newRow("nothing anywhere") << QStringList{} << "bin";
        // A file that is no companion, such as readme.txt, does not make bin win.
        QTest::newRow("an unrelated file beside")
            << QStringList{"bin/readme.txt", "share/tessaloop/"} << "share/tessaloop";
    }
    void programFolder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        // bin always exists, since it is the folder passed to resolve.
        QVERIFY(QDir().mkpath(prefix.path() + QStringLiteral("/bin")));
        for (const QString &p : present) {
            const QString full = prefix.path() + QLatin1Char('/') + p;
            if (p.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(full));
            } else {
                QVERIFY(QDir().mkpath(QFileInfo(full).path()));
                QFile f(full);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        QCOMPARE(ProgramFolder::resolve(prefix.path() + QStringLiteral("/bin")),
                 prefix.path() + QLatin1Char('/') + expected);
    }

    void companionsAreNamed()
    {
        QTemporaryDir d;
        QVERIFY(QDir().mkpath(d.path() + QStringLiteral("/Samples")));
        QFile f(d.path() + QStringLiteral("/drag.ico"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A folder and a file both count as companions, named relative to the folder, in this
        // order.
        QCOMPARE(ProgramFolder::companionsIn(d.path()), (QStringList{"Samples", "drag.ico"}));
    }

    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tagTitle");
        QTest::addColumn<QString>("expected");
        // The tag title wins; without one, the title is the file name minus its last extension.
        QTest::newRow("tag wins") << "/m/a.mp3"
                                  << "Song"
                                  << "Song";
        QTest::newRow("no tag: name without extension") << "/m/Artist - Song.mp3"
                                                        << ""
                                                        << "Artist - Song";
        // A title of only spaces counts as none.
        QTest::newRow("blank tag counts as none") << "/m/b.mp3"
                                                  << "   "
                                                  << "b";
        QTest::newRow("only the last extension goes") << "/m/Song.v2.mp3"
                                                      << ""
                                                      << "Song.v2";
        QTest::newRow("no extension") << "/m/track"
                                      << ""
                                      << "track";
        // A name that is nothing but an extension keeps it whole.
        QTest::newRow("nothing but an extension") << "/m/.mp3"
                                                  << ""
                                                  << ".mp3";
    }
    void title()
    {
        QFETCH(QString, path);
        QFETCH(QString, tagTitle);
        QFETCH(QString, expected);
        TrackTags tags;
        tags.title = tagTitle;
        QCOMPARE(TrackNames::title(path, tags), expected);
    }

    // fileUrl percent-encodes space, hash, percent and question mark, and encodes non-ASCII
    // characters as their UTF-8 bytes.
    void fileUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "/m/a.mp3"
                               << "file:///m/a.mp3";
        QTest::newRow("space and hash") << "/m/a b#1.mp3"
                                        << "file:///m/a%20b%231.mp3";
        QTest::newRow("percent and question mark") << "/m/100%?.mp3"
                                                   << "file:///m/100%25%3F.mp3";
        QTest::newRow("UTF-8") << "/m/é.mp3"
                               << "file:///m/%C3%A9.mp3";
    }
    void fileUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        QCOMPARE(TrackMetadata::fileUrl(path), url);
        // Each URL must turn back into the same path through QUrl.
        QCOMPARE(QUrl(url).toLocalFile(), path);
    }

    void metadataMap()
    {
        TrackTags tags;
        tags.artists = QStringList{QStringLiteral("A"), QStringLiteral("B")};
        tags.album = QStringLiteral("Al");
        // Track 7, 12.3456789 seconds long, with artists and album but no tag title.
        const QVariantMap m = TrackMetadata::build(QStringLiteral("/m/x y.mp3"), 7, 12.3456789, tags);
        QCOMPARE(m.value("mpris:trackid").value<QDBusObjectPath>().path(), TrackMetadata::trackId(7));
        QCOMPARE(m.value("xesam:url").toString(), QStringLiteral("file:///m/x%20y.mp3"));
        // With no tag title, the title is the file name without its extension.
        QCOMPARE(m.value("xesam:title").toString(), QStringLiteral("x y"));
        QCOMPARE(m.value("xesam:artist").toStringList(), tags.artists);
        QCOMPARE(m.value("xesam:album").toString(), QStringLiteral("Al"));
        // Length is in microseconds and rounded: 12.3456789 s is 12345678.9 µs, which gives
        // 12345679.
        QCOMPARE(m.value("mpris:length").toLongLong(), 12345679LL);
        QVERIFY(TrackMetadata::trackId(7) != TrackMetadata::trackId(8));

        // A zero length and empty tags leave the artist, album and length keys out rather than
        // sending them empty.
        const QVariantMap bare = TrackMetadata::build(QStringLiteral("/m/x.mp3"), 1, 0.0, TrackTags());
        QVERIFY(!bare.contains("xesam:artist"));
        QVERIFY(!bare.contains("xesam:album"));
        QVERIFY(!bare.contains("mpris:length"));

        // An empty path means no track: the map holds only the trackid key, set to NoTrack,
        // whatever the length and tags.
        const QVariantMap none = TrackMetadata::build(QString(), 3, 10.0, tags);
        QCOMPARE(none.keys(), QStringList{"mpris:trackid"});
        QCOMPARE(none.value("mpris:trackid").value<QDBusObjectPath>().path(), QLatin1String(TrackMetadata::NoTrack));
    }
};

QTEST_GUILESS_MAIN(TestDesktopPaths)
#include "test_desktop_paths.moc"
