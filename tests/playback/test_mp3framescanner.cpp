/*
 * Builds MP3 byte streams by hand and checks what Mp3FrameScanner reports for them: whether they
 * are MP3, whether a header frame carries a frame count, how many audio frames there are and how
 * long they last. The helpers wrap runs of frames in tags, header frames, filler and damage, and
 * each data row pairs such bytes with the expected result. A second test scans a real encoder-made
 * file with and without its header frame and compares both with the count the encoder wrote.
 */
#include "Mp3FrameScanner.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QFile>
#include <QtTest>

namespace {

// MPEG-1 Layer III, 44.1 kHz, stereo, no CRC.
QByteArray mpeg1Frame(int kbpsIndex = 9 /* 128 kbit/s */, bool padding = false)
{
    static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    // Frame length is 144 × bitrate ÷ sample rate, cut to a whole byte, plus one padding byte: 128
    // kbit/s gives 18432000 / 44100 = 417 bytes, or 418 when padded.
    const int length = 144 * kbps[kbpsIndex] * 1000 / 44100 + (padding ? 1 : 0);
    QByteArray f(length, '\x11');
    f[0] = char(0xFF);
    f[1] = char(0xFB);
    // The bitrate index sits in the high four bits of the third header byte and padding in bit
    // 0x02; the sample-rate bits stay zero, the 44.1 kHz case.
    f[2] = char((kbpsIndex << 4) | (padding ? 0x02 : 0x00));
    f[3] = char(0x00);
    return f;
}

// MPEG-2 Layer III, 22.05 kHz, 64 kbit/s: 576 samples a frame.
QByteArray mpeg2Frame()
{
    // 72 × 64000 / 22050 cuts to 208 bytes a frame.
    QByteArray f(72 * 64000 / 22050, '\x22');
    f[0] = char(0xFF);
    f[1] = char(0xF3);
    f[2] = char(0x80);
    f[3] = char(0x00);
    return f;
}

QByteArray frames(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += mpeg1Frame(i % 3 == 0 ? 9 : 11, i % 2 == 1);
    return out;
}

QByteArray headerFrame(const char *tag, bool withFrameCount)
{
    QByteArray f = mpeg1Frame();
    const bool vbri = qstrcmp(tag, "VBRI") == 0;
    // The tag goes after the 4-byte frame header and the 32 bytes of side information of an MPEG-1
    // stereo frame.
    const int at = 4 + 32;
    f.replace(at, 4, tag);
    if (!vbri)
        f[at + 7] = char(withFrameCount ? 0x0F : 0x0E);
    return f;
}

QByteArray id3v2(int bodySize)
{
    QByteArray t("ID3\x03\x00\x00", 6);
    // The size is written as four bytes of seven bits each: 3000 becomes 0, 0, 23, 56, and 384
    // becomes 0, 0, 3, 0, the row with a zero in its size.
    t += char((bodySize >> 21) & 0x7F);
    t += char((bodySize >> 14) & 0x7F);
    t += char((bodySize >> 7) & 0x7F);
    t += char(bodySize & 0x7F);
    return t + QByteArray(bodySize, '\0');
}

Mp3FrameScanner::Result scan(const QByteArray &bytes)
{
    return Mp3FrameScanner::scan(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestMp3FrameScanner : public QObject
{
    Q_OBJECT

private slots:
    void countsFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isMp3");
        QTest::addColumn<bool>("frameCountHeader");
        QTest::addColumn<qint64>("audioFrames");
        QTest::addColumn<double>("seconds");

        // One MPEG-1 Layer III frame is 1152 samples at 44.1 kHz; every expected duration is a
        // frame count times this.
        const double mpeg1 = 1152.0 / 44100.0;
        QTest::newRow("frames of mixed bitrates") << frames(40) << true << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("behind an ID3v2 tag") << id3v2(3000) + frames(40) << true << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("behind an ID3v2 tag with a zero in its size")
            << id3v2(0x80 * 3) + frames(40) << true << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("Xing header frame is no audio")
            << headerFrame("Xing", true) + frames(40) << true << true << qint64(40) << 40 * mpeg1;
        QTest::newRow("Info header frame is no audio")
            << headerFrame("Info", true) + frames(40) << true << true << qint64(40) << 40 * mpeg1;
        QTest::newRow("VBRI header frame is no audio")
            << headerFrame("VBRI", true) + frames(40) << true << true << qint64(40) << 40 * mpeg1;
        // Without the count bit the header frame is expected to count as audio: 40 frames plus the
        // header give 41.
        QTest::newRow("Xing header without a frame count")
            << headerFrame("Xing", false) + frames(40) << true << false << qint64(41) << 41 * mpeg1;
        QTest::newRow("ID3v1 tag at the end")
            << frames(40) + QByteArray("TAG") + QByteArray(125, 'x') << true << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("APE tag at the end") << frames(40) + QByteArray("APETAGEX") + QByteArray(24, '\xFF') << true
                                            << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("damaged bytes between frames")
            << frames(20) + QByteArray(300, '\xFF') + frames(20) << true << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("cut-off last frame")
            << frames(40) + mpeg1Frame().left(100) << true << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("padding before the first frame")
            << QByteArray(500, '\0') + frames(40) << true << false << qint64(40) << 40 * mpeg1;
        QTest::newRow("MPEG-2, 576 samples a frame")
            << mpeg2Frame().repeated(50) << true << false << qint64(50) << 50 * 576.0 / 22050.0;
        // Rows that are not MP3 expect zero frames and zero seconds; a single valid frame among
        // other bytes is not enough to count as MP3.
        QTest::newRow("empty") << QByteArray() << false << false << qint64(0) << 0.0;
        QTest::newRow("text") << QByteArray("hello, this is no sound\n").repeated(100) << false << false << qint64(0)
                              << 0.0;
        QTest::newRow("one stray frame in other data")
            << QByteArray(5000, 'a') + mpeg1Frame() + QByteArray(5000, 'b') << false << false << qint64(0) << 0.0;
        QTest::newRow("Layer II frames") << QByteArray("\xFF\xFD\x90\x00", 4).append(QByteArray(413, 'x')).repeated(20)
                                         << false << false << qint64(0) << 0.0;
    }

    void countsFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isMp3);
        QFETCH(bool, frameCountHeader);
        QFETCH(qint64, audioFrames);
        QFETCH(double, seconds);

        const Mp3FrameScanner::Result r = scan(bytes);
        QCOMPARE(r.isMp3, isMp3);
        QCOMPARE(r.hasFrameCountHeader, frameCountHeader);
        QCOMPARE(r.audioFrames, audioFrames);
        QVERIFY(qAbs(r.seconds() - seconds) < 1e-9);
    }

    // LAME counts the frames it wrote into its Xing header; the scan of the
    // same audio without that header has to come to the same count.
    void agreesWithTheEncodersCount()
    {
        TestHome home;
        const QString withHeader = home.path() + QStringLiteral("/vbr.mp3");
        const QString withoutHeader = home.path() + QStringLiteral("/bare.mp3");
        QVERIFY(ToneFiles::makeVbrMp3(withHeader, 12.0, 330));

        const QByteArray bytes = readAll(withHeader);
        const qint64 encoderFrames = ToneFiles::xingFrameCount(bytes);
        QVERIFY(encoderFrames > 0);

        const Mp3FrameScanner::Result full = Mp3FrameScanner::scanFile(withHeader);
        QVERIFY(full.isMp3);
        QVERIFY(full.hasFrameCountHeader);
        QCOMPARE(full.audioFrames, encoderFrames);

        // With the header frame gone, the count can only come from walking the frames, and it must
        // still match the encoder's.
        const QByteArray bareBytes = ToneFiles::withoutHeaderFrame(bytes);
        QVERIFY(!bareBytes.isEmpty());
        QFile out(withoutHeader);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bareBytes);
        out.close();
        const Mp3FrameScanner::Result bare = Mp3FrameScanner::scanFile(withoutHeader);
        QVERIFY(bare.isMp3);
        QVERIFY(!bare.hasFrameCountHeader);
        QCOMPARE(bare.audioFrames, encoderFrames);
        QVERIFY(qAbs(bare.seconds() - 12.0) < 0.1);
    }

    // A path that cannot be opened gives a result that is not MP3.
    void unreadableFileIsNoMp3() { QVERIFY(!Mp3FrameScanner::scanFile(QStringLiteral("/nonexistent/x.mp3")).isMp3); }
};

QTEST_GUILESS_MAIN(TestMp3FrameScanner)
#include "test_mp3framescanner.moc"
