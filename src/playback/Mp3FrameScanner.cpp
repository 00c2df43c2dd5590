#include "Mp3FrameScanner.h"

#include <QFile>
#include <cstring>

namespace {

struct FrameHeader
{
    int version = 0; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int sampleRate = 0;
    int length = 0;
    int samplesPerFrame = 0;
    bool mono = false;
};

// Layer III only; free-format frames (bitrate index 0) have no length in
// their header and count as no frame.
bool parseHeader(const uchar *p, FrameHeader &h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;
    const int layer = (p[1] >> 1) & 3;
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int kbpsV1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kbpsV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    h.version = version;
    h.sampleRate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int kbps = version == 3 ? kbpsV1[bitrateIndex] : kbpsV2[bitrateIndex];
    h.samplesPerFrame = version == 3 ? 1152 : 576;
    h.length = (h.samplesPerFrame / 8) * kbps * 1000 / h.sampleRate + padding;
    h.mono = ((p[3] >> 6) & 3) == 3;
    return true;
}

bool sameStream(const FrameHeader &a, const FrameHeader &b)
{
    return a.version == b.version && a.sampleRate == b.sampleRate;
}

// A frame at pos that fits into the data and is followed by another frame of
// the same stream, or by the end of the data. One header alone is too easily
// found by chance in other data.
bool frameChainAt(const uchar *data, qint64 size, qint64 pos, FrameHeader &h)
{
    if (pos + 4 > size || !parseHeader(data + pos, h) || pos + h.length > size)
        return false;
    const qint64 next = pos + h.length;
    if (next == size)
        return true;
    FrameHeader following;
    return next + 4 <= size && parseHeader(data + next, following) && sameStream(h, following);
}

qint64 skipId3v2(const uchar *data, qint64 size)
{
    qint64 pos = 0;
    while (pos + 10 <= size && std::memcmp(data + pos, "ID3", 3) == 0) {
        const uchar *t = data + pos;
        const qint64 body = (qint64(t[6] & 0x7F) << 21) | (qint64(t[7] & 0x7F) << 14) | (qint64(t[8] & 0x7F) << 7)
            | qint64(t[9] & 0x7F);
        const bool footer = (t[5] & 0x10) != 0;
        pos += 10 + body + (footer ? 10 : 0);
    }
    return pos;
}

bool startsWith(const uchar *data, qint64 size, qint64 pos, const char *tag)
{
    const qint64 n = qint64(std::strlen(tag));
    return pos + n <= size && std::memcmp(data + pos, tag, size_t(n)) == 0;
}

bool isFrameCountHeader(const uchar *frame, const FrameHeader &h)
{
    const int sideInfo = h.version == 3 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const int xing = 4 + sideInfo;
    if (xing + 8 <= h.length
        && (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0))
        return (frame[xing + 7] & 1) != 0;
    const int vbri = 4 + 32;
    return vbri + 18 <= h.length && std::memcmp(frame + vbri, "VBRI", 4) == 0;
}

// Leading padding before the first frame is tolerated up to here.
constexpr qint64 FirstFrameSearchLimit = 64 * 1024;

}

Mp3FrameScanner::Result Mp3FrameScanner::scan(const uchar *data, qint64 size)
{
    Result result;
    if (!data || size <= 0)
        return result;
    const qint64 audioStart = skipId3v2(data, size);

    FrameHeader first;
    qint64 pos = audioStart;
    const qint64 searchEnd = qMin(size, audioStart + FirstFrameSearchLimit);
    while (pos < searchEnd && !frameChainAt(data, size, pos, first))
        ++pos;
    if (pos >= searchEnd)
        return result;

    result.sampleRate = first.sampleRate;
    result.samplesPerFrame = first.samplesPerFrame;
    if (isFrameCountHeader(data + pos, first)) {
        // The header frame holds no audio; decoders skip it.
        result.hasFrameCountHeader = true;
        pos += first.length;
    }

    qint64 frameBytes = 0;
    FrameHeader h;
    while (pos + 4 <= size) {
        if (parseHeader(data + pos, h) && sameStream(first, h)) {
            if (pos + h.length > size)
                break; // a cut-off last frame is not played
            ++result.audioFrames;
            frameBytes += h.length;
            pos += h.length;
            continue;
        }
        if (startsWith(data, size, pos, "TAG") || startsWith(data, size, pos, "APETAGEX")
            || startsWith(data, size, pos, "LYRICS"))
            break;
        // Damaged data: go on at the next place where frames follow each other.
        qint64 next = pos + 1;
        while (next < size && !(frameChainAt(data, size, next, h) && sameStream(first, h)))
            ++next;
        pos = next;
    }

    // Other data that happens to hold a few frame-like bytes is no MP3.
    result.isMp3 = result.audioFrames > 0 && frameBytes * 2 >= size - audioStart;
    if (!result.isMp3)
        result = Result();
    return result;
}

Mp3FrameScanner::Result Mp3FrameScanner::scanFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return Result();
    if (const uchar *mapped = file.map(0, file.size()))
        return scan(mapped, file.size());
    const QByteArray bytes = file.readAll();
    return scan(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}
