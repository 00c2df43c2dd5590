/*
 * Builds ID3 tags byte by byte, version 1 and versions 2.2 to 2.4, and checks the title, artists
 * and album Id3Tags reads from them. The helpers in the unnamed namespace encode sizes, text with
 * its encoding byte, frames and whole tags, and reads_data joins them, mostly with Audio after the
 * tag. reads checks each row through fromBytes. It then checks the same bytes again through read
 * on a written file, which must give an equal result.
 */
#include "Id3Tags.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes the low bytes of v, most significant first; be(6, 4) gives 00 00 00 06.
QByteArray be(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

// Makes four bytes of seven bits each with the top bit clear, as ID3v2 tag sizes and v2.4 frame
// sizes are written; 200 gives 00 00 01 48.
QByteArray syncsafe(quint32 v)
{
    QByteArray out;
    for (int shift : {21, 14, 7, 0})
        out.append(char((v >> shift) & 0x7f));
    return out;
}

// Text fields begin with an encoding byte: 0 for Latin-1 here, 1 for UTF-16 with a byte-order
// mark, and 3 for UTF-8.
QByteArray latin1(const QString &s)
{
    return QByteArray(1, '\0') + s.toLatin1();
}

QByteArray utf16(const QString &s)
{
    // Encoding byte 1, then FF FE, so each UTF-16 unit follows low byte first.
    QByteArray out("\x01\xff\xfe", 3);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray utf8(const QString &s)
{
    return QByteArray(1, '\3') + s.toUtf8();
}

// v2.2 frames have a three-letter id, a three-byte size and no flags. v2.3 and v2.4 frames have
// four letters and a four-byte size, plain in v2.3 and syncsafe in v2.4, then two flag bytes, of
// which only the second can be set here.
QByteArray frame(int version, const char *id, const QByteArray &payload, char flags2 = 0)
{
    if (version == 2)
        return QByteArray(id, 3) + be(payload.size(), 3) + payload;
    const QByteArray size = version == 3 ? be(payload.size(), 4) : syncsafe(payload.size());
    return QByteArray(id, 4) + size + QByteArray(1, '\0') + QByteArray(1, flags2) + payload;
}

QByteArray tag(int version, const QByteArray &frames, char flags = 0, int padding = 16)
{
    // The header is ID3, the major version, revision 0 and the flags. Then comes a syncsafe size
    // that counts frames and padding but not the ten header bytes.
    return QByteArray("ID3") + char(version) + '\0' + flags + syncsafe(frames.size() + padding) + frames
        + QByteArray(padding, '\0');
}

// Builds a 128-byte ID3v1 trailer: TAG, then title, artist and album each padded with zeros to 30
// bytes, four year bytes, 30 comment bytes and a genre byte.
QByteArray version1(const char *title, const char *artist, const char *album)
{
    auto field = [](const char *text) {
        QByteArray f(text);
        f.append(QByteArray(30 - f.size(), '\0'));
        return f;
    };
    return QByteArray("TAG") + field(title) + field(artist) + field(album) + QByteArray("2024") + QByteArray(30, '\0')
        + QByteArray(1, '\x0c');
}

// A little audio after the tag, as in a real file.
const QByteArray Audio = QByteArray("\xff\xfb\x90\x00", 4) + QByteArray(600, '\x55');

}

// ID3 tags of every version the collection may hold, built byte by byte.
class TestId3Tags : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("album");

        QTest::newRow("v2.3, Latin-1") << tag(3,
                                              frame(3, "TIT2", latin1("Café")) + frame(3, "TPE1", latin1("Zoë"))
                                                  + frame(3, "TALB", latin1("Été")))
                + Audio << "Café" << QStringList{"Zoë"}
                                       << "Été";
        QTest::newRow("v2.3, UTF-16 with byte-order mark")
            << tag(3, frame(3, "TIT2", utf16(QStringLiteral("Łódź"))) + frame(3, "TPE1", utf16(QStringLiteral("東京"))))
                + Audio
            << "Łódź" << QStringList{"東京"} << "";
        // v2.4 frame sizes are syncsafe, and at 70000 bytes that differs from a plain size, so the
        // frames after the picture are found only when the size is read that way.
        QTest::newRow("v2.4, UTF-8 after a large picture")
            << tag(4,
                   frame(4, "APIC", QByteArray(70000, '\x7f')) + frame(4, "TIT2", utf8(QStringLiteral("Ünïcødé")))
                       + frame(4, "TALB", utf8(QStringLiteral("Álbum"))))
                + Audio
            << "Ünïcødé" << QStringList{} << "Álbum";
        // In v2.4 a NUL separates values, so A, NUL, B gives two artists.
        QTest::newRow("v2.4, several artists") << tag(4, frame(4, "TPE1", utf8(QString::fromLatin1("A\0B", 3)))) + Audio
                                               << "" << QStringList{"A", "B"} << "";
        // Frame flag 01 in v2.4 puts a four-byte length before the text, which the reader must
        // step over.
        QTest::newRow("v2.4, data-length indicator")
            << tag(4, frame(4, "TIT2", be(6, 4) + latin1("Hello"), '\x01')) + Audio << "Hello" << QStringList{} << "";
        QTest::newRow("v2.2, three-letter frames")
            << tag(2, frame(2, "TT2", latin1("Old")) + frame(2, "TP1", latin1("Band")) + frame(2, "TAL", latin1("LP")))
                + Audio
            << "Old" << QStringList{"Band"} << "LP";
        // Header flag 40 marks an extended header: a four-byte size of 6 and then six bytes, all
        // before the first frame.
        QTest::newRow("v2.3, extended header")
            << tag(3, be(6, 4) + QByteArray(6, '\0') + frame(3, "TIT2", latin1("X")), '\x40') + Audio << "X"
            << QStringList{} << "";
        // Header flag 80 means each zero after FF was inserted and must be dropped. The payload is
        // encoding byte 00, a, FF, an inserted 00 and b, read as Latin-1 aÿb.
        QTest::newRow("v2.3, unsynchronised")
            << tag(3, frame(3, "TIT2", QByteArray("\0a\xff\0b", 5)), '\x80') + Audio << "aÿb" << QStringList{} << "";
        // Frame flag 80 in v2.3 marks compression, so the frame is skipped rather than read as
        // text.
        QTest::newRow("v2.3, compressed frame skipped")
            << tag(3, frame(3, "TIT2", latin1("zzz"), '\x80')) + Audio << "" << QStringList{} << "";
        QTest::newRow("v1 only") << Audio + version1("T1", "A1", "L1") << "T1" << QStringList{"A1"} << "L1";
        // v2 values come first, and v1 at the end of the file fills only what v2 left empty.
        QTest::newRow("v2 title, v1 for the rest")
            << tag(3, frame(3, "TIT2", latin1("From v2"))) + Audio + version1("From v1", "Artist", "Album") << "From v2"
            << QStringList{"Artist"} << "Album";
        // A title of spaces counts as none, so the v1 title is used.
        QTest::newRow("blank frames count as none")
            << tag(3, frame(3, "TIT2", latin1("  "))) + Audio + version1("Title", "", "") << "Title" << QStringList{}
            << "";
        // The size bytes 7F 7F give a syncsafe 16383, far more than the data holds, yet the frame
        // that is there is still read.
        QTest::newRow("tag longer than the file")
            << QByteArray("ID3\x03\0\0\0\0\x7f\x7f", 10) + frame(3, "TIT2", latin1("Cut")) << "Cut" << QStringList{}
            << "";
        // The tag is 16 bytes but its frame claims 500, so nothing from it is taken.
        QTest::newRow("frame longer than the tag") << QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray("TIT2")
                + be(500, 4) + QByteArray(2, '\0') + latin1("Long")
                + Audio << "" << QStringList{} << "";
        QTest::newRow("unknown version") << tag(5, frame(4, "TIT2", latin1("No"))) + Audio << "" << QStringList{} << "";
        QTest::newRow("no tag at all") << Audio << "" << QStringList{} << "";
        QTest::newRow("empty") << QByteArray() << "" << QStringList{} << "";
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QString, album);
        const TrackTags tags = Id3Tags::fromBytes(bytes);
        QCOMPARE(tags.title, title);
        QCOMPARE(tags.artists, artists);
        QCOMPARE(tags.album, album);

        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("t.mp3")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // read on a file holding the same bytes must agree with fromBytes, including the v1
        // trailer at the end.
        QCOMPARE(Id3Tags::read(f.fileName()), tags);
    }

    void aFolderOrAMissingFileHasNoTags()
    {
        QTemporaryDir dir;
        // A folder and a missing file both give empty tags rather than an error.
        QCOMPARE(Id3Tags::read(dir.path()), TrackTags());
        QCOMPARE(Id3Tags::read(dir.filePath(QStringLiteral("gone.mp3"))), TrackTags());
    }
};

QTEST_GUILESS_MAIN(TestId3Tags)
#include "test_id3tags.moc"
