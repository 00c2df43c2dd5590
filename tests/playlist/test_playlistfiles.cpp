// Play-list files of other players: read, looked up, reported, written.

#include "TestTree.h"
#include "playfiles/PlayListExpansion.h"
#include "playfiles/PlayListFormat.h"
#include "playfiles/PlayListReader.h"
#include "playfiles/PlayListReport.h"
#include "playfiles/PlayListWriter.h"
#include "support/DacOverrideOff.h"
#include "support/TestHome.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>
#include <QtTest>

namespace {

// The tree every list points into: <home>/music and a list folder beside it.
struct Lists
{
    // Declared before tree and listFolder, which both use home: members are initialised in
    // declaration order.
    TestHome home;
    TestTree tree{home.makeDir(QStringLiteral("music"))};
    QString listFolder = home.makeDir(QStringLiteral("lists"));

    Lists()
    {
        // Gives a name with a blank, a non-ASCII name for the encoding rows, and a list inside the
        // music folder for the rows that must not follow it.
        tree.files({"a.mp3", "sub/b c.flac", QStringLiteral("\u00fc.ogg"), "inner.m3u"});
        // Real lengths do not matter: the lists only look the files up.
    }
    QString music(const QString &relative) const { return tree.path(relative); }
    QString url(const QString &relative) const
    {
        // toEncoded percent-encodes the URL, so a blank becomes %20 and the result is pure ASCII;
        // that is why fromLatin1 is enough.
        return QString::fromLatin1(QUrl::fromLocalFile(music(relative)).toEncoded());
    }
    // Writes the list with the {music} and {url:...} stand-ins filled in.
    QString write(const QString &name, QByteArray bytes) const
    {
        // Placeholders are replaced as bytes. Only the two names in the loop below have a
        // {url:...} form.
        bytes.replace("{music}", tree.root().toUtf8());
        for (const char *relative : {"a.mp3", "sub/b c.flac"})
            bytes.replace(QByteArray("{url:") + relative + "}", url(QLatin1String(relative)).toUtf8());
        const QString path = listFolder + QLatin1Char('/') + name;
        QFile f(path);
        // Returns an empty path if the open or the full write fails; entriesAreLookedUp checks for
        // that before reading.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }
};

QByteArray utf16le(const QString &text)
{
    // WriteBom puts the UTF-16 byte-order mark in front of the text, which the reader must
    // recognise.
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encode(text);
}

}

class TestPlayListFiles : public QObject
{
    Q_OBJECT

private slots:
    void theFormatIsTheExtensionInAnyCase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::newRow("m3u") << "/x/a.m3u" << int(PlayListFormat::M3u);
        QTest::newRow("M3U8") << "/x/a.M3U8" << int(PlayListFormat::M3u8);
        QTest::newRow("pls") << "/x/a.Pls" << int(PlayListFormat::Pls);
        QTest::newRow("xspf") << "/x/a.xspf" << int(PlayListFormat::Xspf);
        QTest::newRow("mp3") << "/x/a.mp3" << int(PlayListFormat::None);
        // Only the last path component's extension counts, so a dot in a folder name gives no
        // format.
        QTest::newRow("dot in the folder") << "/x.m3u/a" << int(PlayListFormat::None);
        // Without a dot, "m3u" is a name, not an extension.
        QTest::newRow("no extension") << "/x/m3u" << int(PlayListFormat::None);
    }

    void theFormatIsTheExtensionInAnyCase()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        // Formats are compared as ints to match the int data column.
        QCOMPARE(int(PlayListFiles::formatOf(path)), format);
    }

    void entriesAreLookedUp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Relative to the music folder; "!" marks an entry given as written.
        QTest::addColumn<QStringList>("files");
        // Each of these columns uses the same relative-or-"!" form as files, and is turned into
        // full paths by the test.
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("remote");
        QTest::addColumn<QStringList>("notFollowed");

        // Lines starting with # and blank lines are skipped. Relative entries resolve against the
        // list's own folder, the blanks around the last line are trimmed, and the repeated a.mp3
        // is kept.
        QTest::newRow("m3u: relative, absolute, comments")
            << "a.m3u"
            << QByteArray("#EXTM3U\n#EXTINF:12,Artist - A\n../music/a.mp3\n\n# a comment\n{music}/sub/b c.flac\n"
                          "  ../music/a.mp3  \n")
            << QStringList{"a.mp3", "sub/b c.flac", "a.mp3"} << QStringList{} << QStringList{} << QStringList{};
        // The BOM is stripped and CR LF is split. The file URL becomes its local path, while the
        // http entry and the file URL with a host stay as written under remote. gone.mp3 resolves
        // into the list folder and is missing. The last line has no line end and is still read.
        QTest::newRow("m3u8: BOM, CR LF, URL, remote, missing")
            << "b.m3u8"
            << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n{url:sub/b c.flac}\r\nhttp://radio.example/live\r\n"
                          "gone.mp3\r\n../music/\xC3\xBC.ogg\r\nfile://otherhost/a.mp3")
            << QStringList{"sub/b c.flac", QStringLiteral("\u00fc.ogg")} << QStringList{"../lists/gone.mp3"}
            << QStringList{"!http://radio.example/live", "!file://otherhost/a.mp3"} << QStringList{};
        // In a plain .m3u, a byte that is not valid UTF-8 is read as Latin-1, coming back as the ü
        // file. A lone CR ends a line.
        QTest::newRow("m3u: Latin-1, CR only")
            << "c.m3u" << QByteArray("../music/\xFC.ogg\r../music/a.mp3\r")
            << QStringList{QStringLiteral("\u00fc.ogg"), "a.mp3"} << QStringList{} << QStringList{} << QStringList{};
        // A UTF-16 list with a BOM is decoded too.
        QTest::newRow("m3u: UTF-16 with BOM")
            << "d.m3u" << utf16le(QStringLiteral("#EXTM3U\r\n../music/\u00fc.ogg\r\n../music/a.mp3\r\n"))
            << QStringList{QStringLiteral("\u00fc.ogg"), "a.mp3"} << QStringList{} << QStringList{} << QStringList{};
        // A list and a folder named in a list are reported under notFollowed, in list order, and
        // are not expanded.
        QTest::newRow("m3u: a list and a folder inside")
            << "e.m3u" << QByteArray("../music/inner.m3u\n../music/sub\n../music/a.mp3\n") << QStringList{"a.mp3"}
            << QStringList{} << QStringList{} << QStringList{"inner.m3u", "sub"};
        // Entries are taken by their number, not by line order. The second File1 line adds
        // nothing, because the expected lists have no inner.m3u. Title, NumberOfEntries and
        // Version lines are ignored.
        QTest::newRow("pls: numbered out of order")
            << "f.pls"
            << QByteArray("[playlist]\r\nFile2=../music/sub/b c.flac\r\nTitle1=A\r\nFile1=../music/a.mp3\r\n"
                          "File3=https://stream.example/x\r\nFile4=missing.flac\r\nFile1=../music/inner.m3u\r\n"
                          "NumberOfEntries=4\r\nVersion=2\r\n")
            << QStringList{"a.mp3", "sub/b c.flac"} << QStringList{"../lists/missing.flac"}
            << QStringList{"!https://stream.example/x"} << QStringList{};
        // Keys match in any case, and a File value may be a file URL.
        QTest::newRow("pls: file URL, lower-case keys")
            << "g.pls" << QByteArray("[playlist]\nfile1={url:a.mp3}\n") << QStringList{"a.mp3"} << QStringList{}
            << QStringList{} << QStringList{};
        QTest::newRow("xspf")
            << "h.xspf"
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                          " <title>t</title>\n <trackList>\n"
                          "  <track><location>../music/sub/b%20c.flac</location><title>B</title></track>\n"
                          "  <track><title>no location</title></track>\n"
                          "  <track><location>{url:a.mp3}</location><location>http://x/second</location></track>\n"
                          "  <track><location>http://example.com/c.mp3</location></track>\n"
                          "  <track><location>../music/%C3%BC.ogg</location></track>\n"
                          "  <track><location>nothing.ogg</location></track>\n"
                          " </trackList>\n</playlist>\n")
            << QStringList{"sub/b c.flac", "a.mp3", QStringLiteral("\u00fc.ogg")}
            << QStringList{"../lists/nothing.ogg"} << QStringList{"!http://example.com/c.mp3"} << QStringList{};
    }

    void entriesAreLookedUp()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, files);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, remote);
        QFETCH(QStringList, notFollowed);
        Lists lists;
        const QString list = lists.write(name, bytes);
        QVERIFY(!list.isEmpty());
        // Entries marked with ! are kept as written. All others are joined to the music folder and
        // cleaned, so ../lists/gone.mp3 becomes the list folder's gone.mp3.
        const auto paths = [&](const QStringList &relatives) {
            QStringList out;
            for (const QString &r : relatives)
                out << (r.startsWith(QLatin1Char('!')) ? r.mid(1) : QDir::cleanPath(lists.music(r)));
            return out;
        };

        const PlayListRead read = ReadPlayList(list);
        QCOMPARE(read.failure, QString());
        QCOMPARE(read.files, paths(files));
        QCOMPARE(read.missing, paths(missing));
        QCOMPARE(read.remote, paths(remote));
        QCOMPARE(read.notFollowed, paths(notFollowed));
        // These lists are far below MaxEntries, so nothing is left out.
        QCOMPARE(read.leftOut, 0);
    }

    void junkIsNoList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        // A fixed rule makes the same 4096 bytes on every run, spread over all byte values, so the
        // content is not text.
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary += char((i * 7919) % 256);
        QTest::newRow("binary m3u") << "a.m3u" << binary << "it is not a text file";
        QTest::newRow("binary pls") << "a.pls" << binary << "it is not a text file";
        // The same byte that a .m3u accepts as Latin-1 makes a .m3u8 fail, since that format must
        // be UTF-8.
        QTest::newRow("m3u8 not UTF-8") << "a.m3u8" << QByteArray("../music/\xFC.ogg\n") << "it is not a text file";
        QTest::newRow("pls without its section") << "b.pls" << QByteArray("just words\n")
                                                 << "it has no [playlist] section";
        // An empty failure means that only the presence of some failure is checked, not its
        // wording.
        QTest::newRow("xspf not XML") << "a.xspf" << binary << "";
        QTest::newRow("xspf cut short") << "b.xspf"
                                        << QByteArray("<playlist><trackList><track><location>a.mp3</location>")
                                        << "";
        // Well-formed XML whose root is not an XSPF playlist gets its own failure text.
        QTest::newRow("other XML") << "c.xspf" << QByteArray("<html><body/></html>") << "it is no XSPF play list";
    }

    void junkIsNoList()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        Lists lists;
        const QString list = lists.write(name, bytes);
        const PlayListRead read = ReadPlayList(list);
        QVERIFY(read.files.isEmpty());
        QVERIFY(!read.failure.isEmpty());
        if (!failure.isEmpty())
            QCOMPARE(read.failure, failure);
        // A list that was not read is reported on a line of its own that names the list.
        const QString message = PlayListReport({read});
        QVERIFY2(message.startsWith(QStringLiteral("The play list %1 was not read: ").arg(list)), qPrintable(message));
    }

    // A million lines are read, the first entries looked up, the rest
    // counted; a file past the size limit is not read at all.
    void hugeListsStayWithinTheLimits()
    {
        // 1 real entry plus 1,000,000 "x" lines make 1,000,001 entries; each "x" resolves into the
        // list folder and does not exist.
        Lists lists;
        QByteArray many = "../music/a.mp3\n";
        for (int i = 0; i < 1000000; ++i)
            many += "x\n";
        const PlayListRead read = ReadPlayList(lists.write(QStringLiteral("many.m3u"), many));
        QCOMPARE(read.failure, QString());
        QCOMPARE(read.files, QStringList{lists.music("a.mp3")});
        // Of the first MaxEntries (100,000) entries, one is a.mp3, so 99,999 are missing.
        QCOMPARE(read.missing.size(), PlayListFiles::MaxEntries - 1);
        // The remaining 1,000,001 - 100,000 = 900,001 entries are counted but not looked up.
        QCOMPARE(read.leftOut, 1000001 - PlayListFiles::MaxEntries);
        const QString message = PlayListReport({read});
        QVERIFY2(message.contains(QStringLiteral("99,999 entries do not exist:")), qPrintable(message));
        // The report names the first 10 missing entries and sums up the other 99,989.
        QVERIFY2(message.contains(QStringLiteral("and 99,989 more")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Only the first 100,000 entries were taken; 900,001 more were left out.")),
                 qPrintable(message));

        // An empty list is grown to one byte over MaxBytes, so the reader must refuse it by size
        // alone, without reading it.
        const QString big = lists.write(QStringLiteral("big.m3u"), QByteArray());
        QFile f(big);
        QVERIFY(f.resize(PlayListFiles::MaxBytes + 1));
        const PlayListRead tooBig = ReadPlayList(big);
        QCOMPARE(tooBig.failure, QStringLiteral("it is larger than 32 MB"));
        QVERIFY(tooBig.files.isEmpty());
    }

    // The report is built from hand-made reads, so only its wording is tested.
    void theReportNamesEveryKindInOneMessage()
    {
        PlayListRead read;
        read.list = QStringLiteral("/l/a.m3u");
        read.files = {"/m/ok.mp3"};
        read.missing = {"/m/gone.mp3"};
        read.remote = {"http://h/1", "http://h/2"};
        read.notFollowed = {"/m/inner.pls"};
        PlayListRead fine;
        fine.list = QStringLiteral("/l/fine.m3u");
        fine.files = {"/m/ok.mp3"};
        PlayListRead unread;
        unread.list = QStringLiteral("/l/junk.pls");
        unread.failure = QStringLiteral("it is not a text file");
        // A read with nothing wrong adds no text. The counts take singular or plural forms, and
        // the unread list's line ends the message.
        QCOMPARE(PlayListReport({read, fine, unread}),
                 QStringLiteral("Not everything in the play list /l/a.m3u was added.\n"
                                "1 entry does not exist:\n  /m/gone.mp3\n"
                                "2 entries are not local files:\n  http://h/1\n  http://h/2\n"
                                "1 entry is a play list or a folder, not followed:\n  /m/inner.pls\n"
                                "The play list /l/junk.pls was not read: it is not a text file."));
        // With only lists that read fine, the report is empty.
        QCOMPARE(PlayListReport({fine}), QString());
    }

    // ExpandPlayLists swaps each readable list path for its files, in place, and keeps every other
    // path. A list path that does not exist stays as it is.
    void expansionReplacesEachListInPlace()
    {
        Lists lists;
        const QString list = lists.write(QStringLiteral("x.m3u8"), "../music/sub/b c.flac\n../music/a.mp3\ngone\n");
        const PlayListExpansion out =
            ExpandPlayLists({"/first.txt", list, lists.music("a.mp3"), lists.listFolder + "/not-there.m3u"});
        // The list's a.mp3 and the a.mp3 given directly both appear: duplicates are not removed.
        QCOMPARE(out.paths, (QStringList{"/first.txt", lists.music("sub/b c.flac"), lists.music("a.mp3"),
                                         lists.music("a.mp3"), lists.listFolder + "/not-there.m3u"}));
        // Only the one real list was read; not-there.m3u produced no read.
        QCOMPARE(out.reads.size(), 1);
        // The list's missing entry "gone" resolves into the list folder and is named in the
        // message.
        QVERIFY(out.message().contains(lists.listFolder + "/gone"));
    }

    void writtenListsReadBack()
    {
        Lists lists;
        const QString target = lists.listFolder + QStringLiteral("/saved.m3u8");
        const QStringList paths{lists.music("a.mp3"), lists.music("sub/b c.flac"), lists.music("\u00fc.ogg"),
                                lists.music("a.mp3")};
        // A path containing a line break is left out and reported in skipped, since it would split
        // into two lines.
        const PlayListWrite written = WriteM3u8(target, paths + QStringList{"/m/two\nlines.mp3"});
        QCOMPARE(written.failure, QString());
        QCOMPARE(written.skipped, QStringList{"/m/two\nlines.mp3"});
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The written file is the #EXTM3U header, then one UTF-8 path per line in the given order,
        // duplicates included, each ending in LF.
        QCOMPARE(bytes, QByteArray("#EXTM3U\n") + paths.join(QLatin1Char('\n')).toUtf8() + "\n");
        QCOMPARE(ReadPlayList(target).files, paths);
    }

    // Readers trim the blanks around a line; a name ending in one must come
    // back whole all the same.
    void namesEndingInABlankReadBack()
    {
        Lists lists;
        // Names with a trailing blank, a trailing tab and a folder with a leading blank.
        lists.tree.files({"trailing blank.mp3 ", "tab\t", " lead/x.mp3"});
        const QString target = lists.listFolder + QStringLiteral("/blanks.m3u8");
        const QStringList paths{lists.music("trailing blank.mp3 "), lists.music("a.mp3"), lists.music("tab\t"),
                                lists.music(" lead/x.mp3")};
        const PlayListWrite written = WriteM3u8(target, paths);
        QCOMPARE(written.failure, QString());
        QVERIFY(written.skipped.isEmpty());
        const PlayListRead read = ReadPlayList(target);
        // Each of these names reads back exactly as written, even though readers trim lines.
        QCOMPARE(read.files, paths);
        QVERIFY(read.missing.isEmpty());
    }

    void aListThatCannotBeWrittenSaysWhy()
    {
        Lists lists;
        // The folder is made writable at first, so the test can create it; it is made read-only
        // only inside the block below.
        const QString folder = lists.home.makeDir(QStringLiteral("locked"));
        PlayListWrite written;
        {
            // Mode 0555 lets the folder be read but not written. The block ends both guards before
            // the checks run.
            ModeChange readOnly(folder, 0555);
            DacOverrideOff asAnyUser;
            written = WriteM3u8(folder + QStringLiteral("/x.m3u8"), {"/a.mp3"});
        }
        // The failure text says why the write failed, and no partial file is left behind.
        QVERIFY2(written.failure.contains(QStringLiteral("read-only")), qPrintable(written.failure));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/x.m3u8")));
    }
};

QTEST_GUILESS_MAIN(TestPlayListFiles)
#include "test_playlistfiles.moc"
