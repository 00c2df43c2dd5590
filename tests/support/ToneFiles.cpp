/*
 * Builds test audio files by running sox, and for some formats lame or gst-launch-1.0, as child
 * processes, each waited for with a timeout; most steps count as success only on a normal exit
 * with code 0 and an existing output file. The header-stripping helpers skip an ID3v2 tag by its
 * size bytes, measure the first MPEG frame from its header bits and drop that frame only when it
 * contains a Xing, Info or VBRI marker. Intermediate WAV and MP3 files made along the way are
 * removed whether or not the later step worked.
 */
#include "support/ToneFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace ToneFiles {

namespace {

// sox's -C for MP3: a positive value is a constant bitrate in kbit/s, a
// negative one a VBR quality.
bool encode(const QString &path, double seconds, int frequency, const QString &compression)
{
    // -n gives sox no input file; synth makes the sine and vol 0.3 lowers it, while the output
    // format follows the path's extension.
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
               QStringLiteral("2"), QStringLiteral("-C"), compression, path, QStringLiteral("synth"),
               QString::number(seconds), QStringLiteral("sine"), QString::number(frequency), QStringLiteral("vol"),
               QStringLiteral("0.3")});
    // False both when sox outlives the 60-second wait and when it never started.
    if (!sox.waitForFinished(60000))
        return false;
    return sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0 && QFile::exists(path);
}

}

bool makeMp3(const QString &path, double seconds, int frequency)
{
    return encode(path, seconds, frequency, QStringLiteral("128"));
}

bool makeTaggedMp3(const QString &path, double seconds, const QString &title, const QString &artist,
                   const QString &album)
{
    // lame, not sox, writes the ID3v2 tags, so the tone goes first to a WAV beside the target.
    const QString wav = path + QStringLiteral(".wav");
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
               QStringLiteral("2"), wav, QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
               QStringLiteral("440")});
    // Only the exit code is checked for this intermediate step.
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
        return false;
    QProcess lame;
    lame.start(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("--id3v2-only"),
                QStringLiteral("--tt"), title, QStringLiteral("--ta"), artist, QStringLiteral("--tl"), album, wav,
                path});
    // The outcome is stored first so that the WAV is removed before returning either way.
    const bool ok = lame.waitForFinished(60000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
    QFile::remove(wav);
    return ok && QFile::exists(path);
}

bool makeVbrMp3(const QString &path, double seconds, int frequency)
{
    return encode(path, seconds, frequency, QStringLiteral("-4.2"));
}

namespace {

// Byte length of the MPEG-1/2 Layer III frame whose header starts at p, 0 when
// it is not a frame header.
int frameLength(const unsigned char *p)
{
    // The first 11 bits must all be set, the MPEG frame sync.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (p[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (p[1] >> 1) & 3; // 1: Layer III
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Reserved version, layers other than III, bitrate indexes 0 and 15 and the reserved rate
    // index give no length from the tables, so 0.
    if (layer != 1 || version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int kbpsV1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kbpsV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    // The table holds MPEG-1 rates; MPEG-2 halves them and MPEG-2.5 quarters them, so rate index 0
    // under MPEG-2 gives 22050.
    int rate = rates[rateIndex];
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    const int kbps = version == 3 ? kbpsV1[bitrateIndex] : kbpsV2[bitrateIndex];
    const int coefficient = version == 3 ? 144 : 72;
    // E.g. MPEG-1, 128 kbit/s, 44100 Hz: 144 * 128000 / 44100 = 417 bytes after truncation, 418
    // with the padding bit.
    return coefficient * kbps * 1000 / rate + padding;
}

}

QByteArray withoutHeaderFrame(const QByteArray &mp3)
{
    qsizetype start = 0;
    if (mp3.startsWith("ID3") && mp3.size() > 10) {
        const auto *h = reinterpret_cast<const unsigned char *>(mp3.constData());
        // The ID3v2 size is four bytes of 7 bits each, not counting the 10-byte header: bytes 00
        // 00 02 01 give 2 << 7 | 1 = 257, so audio starts at 267.
        start = 10 + ((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F));
    }
    // At least the four header bytes must be present.
    if (start + 4 > mp3.size())
        return QByteArray();
    const int len = frameLength(reinterpret_cast<const unsigned char *>(mp3.constData()) + start);
    if (len <= 0)
        return QByteArray();
    const QByteArray first = mp3.mid(start, len);
    // A first frame that is ordinary audio gives an empty result, which the callers treat as
    // failure.
    if (!first.contains("Xing") && !first.contains("Info") && !first.contains("VBRI"))
        return QByteArray();
    QByteArray rest = mp3;
    rest.remove(start, len);
    return rest;
}

qint64 xingFrameCount(const QByteArray &mp3)
{
    const int xing = mp3.indexOf("Xing");
    // The tag must sit within the first 64 bytes, the flags and count must fit in the data, and
    // bit 0 of the last flags byte must say a frame count follows.
    if (xing < 0 || xing > 64 || xing + 12 > mp3.size() || !(mp3[xing + 7] & 1))
        return -1;
    const auto *p = reinterpret_cast<const uchar *>(mp3.constData()) + xing + 8;
    // The count is stored big-endian in the four bytes after the flags.
    return qint64(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool makeMp3WithoutHeader(const QString &path, double seconds, int frequency)
{
    const QString tmp = path + QStringLiteral(".with-header.mp3");
    if (!makeVbrMp3(tmp, seconds, frequency))
        return false;
    QFile in(tmp);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = withoutHeaderFrame(in.readAll());
    in.close();
    // The temporary file is removed before the result is checked, so a failure leaves no stray
    // file.
    QFile::remove(tmp);
    if (data.isEmpty())
        return false;

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Fails on a short write as well as on an error.
    return out.write(data) == data.size();
}

bool makeSweepMp3(const QString &path, double seconds, const QString &compression, int sampleRate)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(sampleRate), QStringLiteral("-c"),
               QStringLiteral("2"), QStringLiteral("-C"), compression, path, QStringLiteral("synth"),
               QString::number(seconds), QStringLiteral("sine"), QStringLiteral("300-3000"), QStringLiteral("vol"),
               QStringLiteral("0.3")});
    // Twice the plain tone's wait.
    if (!sox.waitForFinished(120000))
        return false;
    return sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0 && QFile::exists(path);
}

bool makeSweep(const QString &path, double seconds, int sampleRate)
{
    // Each program gets up to five minutes and must exit normally with code 0.
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess p;
        p.start(program, arguments);
        return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    const QString extension = QFileInfo(path).suffix().toLower();
    const QStringList sweep{QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                            QStringLiteral("300-3000"), QStringLiteral("vol"), QStringLiteral("0.3")};
    const QStringList format{QStringLiteral("-r"), QString::number(sampleRate), QStringLiteral("-c"),
                             QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16")};
    QString encoder;
    // Only these two extensions go through GStreamer; any other is left to sox, which picks the
    // format from the extension.
    if (extension == QLatin1String("opus"))
        encoder = QStringLiteral("audioresample ! opusenc ! oggmux");
    else if (extension == QLatin1String("m4a"))
        encoder = QStringLiteral("avenc_aac ! mp4mux");
    if (encoder.isEmpty())
        return run(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format + QStringList{path} + sweep)
            && QFile::exists(path);
    const QString wav = path + QStringLiteral(".source.wav");
    const bool made = run(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format + QStringList{wav} + sweep)
        && run(QStringLiteral("gst-launch-1.0"),
               QStringList{QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + wav,
                           QStringLiteral("!"), QStringLiteral("wavparse"), QStringLiteral("!"),
                           QStringLiteral("audioconvert"), QStringLiteral("!")}
                   + encoder.split(QLatin1Char(' '))
                   + QStringList{QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    QFile::remove(wav);
    return made && QFile::exists(path);
}

// Unlike makeMp3WithoutHeader, this leaves the source file in place.
bool copyWithoutHeaderFrame(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = withoutHeaderFrame(in.readAll());
    if (data.isEmpty())
        return false;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(data) == data.size();
}

}
