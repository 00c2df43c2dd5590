#include "Mp3FrameScanner.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <sys/mman.h>

namespace {

struct FrameHeader
{
    int version = 0; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int sampleRate = 0;
    int length = 0;
    int samplesPerFrame = 0;
    int kbps = 0;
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
    h.kbps = kbps;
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
// The longest Layer III frame: 320 kbit/s at 32 kHz, padded.
constexpr qint64 LongestFrame = 1441;

qint64 firstId3v2Size(const uchar *data, qint64 size)
{
    if (size < 10 || std::memcmp(data, "ID3", 3) != 0)
        return 0;
    const uchar *t = data;
    const qint64 body =
        (qint64(t[6] & 0x7F) << 21) | (qint64(t[7] & 0x7F) << 14) | (qint64(t[8] & 0x7F) << 7) | qint64(t[9] & 0x7F);
    return 10 + body + ((t[5] & 0x10) != 0 ? 10 : 0);
}

quint32 bigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// The frame count a Xing/VBRI header holds, -1 when it holds none.
qint64 headerFrameCount(const uchar *frame, const FrameHeader &h)
{
    const int sideInfo = h.version == 3 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const int xing = 4 + sideInfo;
    if (xing + 12 <= h.length
        && (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0))
        return (frame[xing + 7] & 1) != 0 ? qint64(bigEndian32(frame + xing + 8)) : -1;
    const int vbri = 4 + 32;
    if (vbri + 18 <= h.length && std::memcmp(frame + vbri, "VBRI", 4) == 0)
        return qint64(bigEndian32(frame + vbri + 14));
    return -1;
}

// Walks the audio frames as a decoder finds them, calling onFrame(index,
// offset) for each one counted.
template<typename OnFrame> Mp3FrameScanner::Result walk(const uchar *data, qint64 size, OnFrame onFrame)
{
    Mp3FrameScanner::Result result;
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
            onFrame(result.audioFrames, pos);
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
        result = Mp3FrameScanner::Result();
    return result;
}

// Frames between two table entries: about a second of audio.
int tableStep(int sampleRate, int samplesPerFrame)
{
    return samplesPerFrame > 0 ? qMax(1, (sampleRate + samplesPerFrame - 1) / samplesPerFrame) : 1;
}

class MappedFile
{
public:
    explicit MappedFile(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly) || m_file.size() <= 0)
            return;
        m_size = m_file.size();
        m_data = m_file.map(0, m_size);
        if (m_data) {
            // One pass from the start to the end.
            madvise(const_cast<uchar *>(m_data), size_t(m_size), MADV_SEQUENTIAL | MADV_WILLNEED);
            return;
        }
        m_bytes = m_file.readAll();
        m_data = reinterpret_cast<const uchar *>(m_bytes.constData());
        m_size = m_bytes.size();
    }
    const uchar *data() const { return m_data; }
    qint64 size() const { return m_data ? m_size : 0; }

private:
    QFile m_file;
    QByteArray m_bytes;
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
};

QByteArray readAt(QFile &file, qint64 offset, qint64 length)
{
    if (offset < 0 || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

// The frame chain that starts nearest to the expected offset, looking up to
// slack bytes either side; -1 when there is none.
qint64 chainNear(QFile &file, qint64 expected, qint64 slack, const FrameHeader &stream, int bitrateByte, qint64 limit)
{
    const qint64 from = qMax<qint64>(0, expected - slack);
    const QByteArray bytes = readAt(file, from, qMin(2 * slack + 2 * LongestFrame + 8, limit - from));
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    qint64 best = -1;
    for (qint64 i = 0; i + 4 <= bytes.size() && from + i <= expected + slack; ++i) {
        FrameHeader h;
        if ((bitrateByte >= 0 && (p[i + 2] & 0xF0) != bitrateByte) || !frameChainAt(p, bytes.size(), i, h)
            || !sameStream(stream, h))
            continue;
        if (best < 0 || qAbs(from + i - expected) < qAbs(best - expected))
            best = from + i;
    }
    return best;
}

}

Mp3FrameScanner::Result Mp3FrameScanner::scan(const uchar *data, qint64 size)
{
    return walk(data, size, [](qint64, qint64) {});
}

Mp3FrameScanner::FrameTable Mp3FrameScanner::buildTable(const uchar *data, qint64 size)
{
    FrameTable table;
    int step = 0;
    table.counts = walk(data, size, [&](qint64 index, qint64 offset) {
        if (step == 0) {
            FrameHeader h;
            parseHeader(data + offset, h);
            step = tableStep(h.sampleRate, h.samplesPerFrame);
            table.offsets.reserve(size_t(size / (qint64(step) * 100) + 1));
        }
        if (index % step == 0)
            table.offsets.push_back(offset);
    });
    if (!table.counts.isMp3) {
        table = FrameTable();
        return table;
    }
    table.step = step;
    table.streamBase = firstId3v2Size(data, size);
    table.offsets.shrink_to_fit();
    return table;
}

Mp3FrameScanner::FrameTable Mp3FrameScanner::buildTableForFile(const QString &path)
{
    const MappedFile file(path);
    return buildTable(file.data(), file.size());
}

Mp3FrameScanner::Probe Mp3FrameScanner::probeFile(const QString &path)
{
    Probe probe;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return probe;
    const qint64 size = file.size();

    // The tags in front of the audio, as skipId3v2 counts them.
    qint64 audioStart = 0;
    for (;;) {
        const QByteArray tag = readAt(file, audioStart, 10);
        const qint64 length = firstId3v2Size(reinterpret_cast<const uchar *>(tag.constData()), tag.size());
        if (length == 0)
            break;
        if (audioStart == 0)
            probe.streamBase = length;
        audioStart += length;
    }

    const QByteArray head = readAt(file, audioStart, FirstFrameSearchLimit + 4 * LongestFrame);
    const auto *h0 = reinterpret_cast<const uchar *>(head.constData());
    const qint64 headSize = head.size();
    FrameHeader first;
    qint64 pos = 0;
    const qint64 searchEnd = qMin(headSize, FirstFrameSearchLimit);
    while (pos < searchEnd && !frameChainAt(h0, headSize, pos, first))
        ++pos;
    if (pos >= searchEnd)
        return probe;
    probe.counts.isMp3 = true;
    probe.counts.sampleRate = first.sampleRate;
    probe.counts.samplesPerFrame = first.samplesPerFrame;

    if (isFrameCountHeader(h0 + pos, first)) {
        probe.counts.hasFrameCountHeader = true;
        const qint64 count = headerFrameCount(h0 + pos, first);
        if (count > 0) {
            probe.counts.audioFrames = count;
            probe.lengthKnown = true;
        }
        pos += first.length;
    }
    probe.firstAudioFrame = audioStart + pos;

    FrameHeader a;
    if (pos + 4 > headSize || !parseHeader(h0 + pos, a) || !sameStream(first, a))
        return probe;
    qint64 audioEnd = size;
    const QByteArray v1 = readAt(file, size - 128, 3);
    if (v1 == "TAG")
        audioEnd -= 128;
    const QByteArray ape = readAt(file, audioEnd - 32, 32);
    if (ape.size() == 32 && ape.startsWith("APETAGEX")) {
        const auto *f = reinterpret_cast<const uchar *>(ape.constData());
        const qint64 apeSize = qint64(f[12]) | qint64(f[13]) << 8 | qint64(f[14]) << 16 | qint64(f[15]) << 24;
        const bool hasHeader = (f[23] & 0x80) != 0;
        audioEnd -= apeSize + (hasHeader ? 32 : 0);
    }
    probe.audioEnd = audioEnd;
    const double mean = double(a.samplesPerFrame / 8) * a.kbps * 1000.0 / a.sampleRate;
    probe.estimatedSeconds = double(audioEnd - probe.firstAudioFrame) / mean * a.samplesPerFrame / a.sampleRate;

    // A constant bitrate: the first frames share one, and the frame it
    // predicts for the end of the audio data ends exactly there.
    const int bitrateByte = h0[pos + 2] & 0xF0;
    qint64 at = pos;
    for (int i = 0; i < 3; ++i) {
        FrameHeader h;
        if (at + 4 > headSize || !parseHeader(h0 + at, h) || !sameStream(first, h)
            || (h0[at + 2] & 0xF0) != bitrateByte)
            return probe;
        at += h.length;
    }
    const qint64 frames = qint64(std::llround(double(audioEnd - probe.firstAudioFrame) / mean));
    if (frames < 2)
        return probe;
    const qint64 expectedLast = probe.firstAudioFrame + qint64((frames - 1) * mean);
    const qint64 last = chainNear(file, expectedLast, 2, first, bitrateByte, audioEnd);
    FrameHeader lastHeader;
    const QByteArray lastBytes = readAt(file, last, 4);
    if (last < 0 || lastBytes.size() < 4
        || !parseHeader(reinterpret_cast<const uchar *>(lastBytes.constData()), lastHeader)
        || last + lastHeader.length != audioEnd)
        return probe;
    if (probe.lengthKnown && probe.counts.audioFrames != frames)
        return probe; // the header and the size disagree: trust neither for positions
    probe.constantBitrate = true;
    probe.meanFrameBytes = mean;
    probe.counts.audioFrames = frames;
    probe.lengthKnown = true;
    return probe;
}

qint64 Mp3FrameScanner::frameOffset(const QString &path, const FrameTable &table, qint64 frame)
{
    if (table.isEmpty() || table.step <= 0 || frame < 0 || frame >= table.counts.audioFrames)
        return -1;
    const size_t entry = size_t(frame / table.step);
    if (entry >= table.offsets.size())
        return -1;
    qint64 remaining = frame - qint64(entry) * table.step;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 from = table.offsets[entry];
    const QByteArray bytes = readAt(file, from, (remaining + 1) * LongestFrame + 4);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    FrameHeader stream;
    if (bytes.size() < 4 || !parseHeader(p, stream))
        return -1;
    qint64 pos = 0;
    // Frames between two entries follow each other without damage, or the
    // count there is not to be trusted.
    while (remaining > 0) {
        FrameHeader h;
        if (pos + 4 > bytes.size() || !parseHeader(p + pos, h) || !sameStream(stream, h))
            return -1;
        pos += h.length;
        --remaining;
    }
    FrameHeader h;
    if (pos + 4 > bytes.size() || !parseHeader(p + pos, h) || !sameStream(stream, h))
        return -1;
    return from + pos;
}

qint64 Mp3FrameScanner::frameOffset(const QString &path, const Probe &probe, qint64 frame)
{
    if (!probe.constantBitrate || frame < 0 || frame >= probe.counts.audioFrames)
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray firstBytes = readAt(file, probe.firstAudioFrame, 4);
    FrameHeader stream;
    if (firstBytes.size() < 4 || !parseHeader(reinterpret_cast<const uchar *>(firstBytes.constData()), stream))
        return -1;
    const qint64 expected = probe.firstAudioFrame + qint64(frame * probe.meanFrameBytes);
    return chainNear(file, expected, 2, stream, uchar(firstBytes[2]) & 0xF0, probe.audioEnd);
}

Mp3FrameScanner::Result Mp3FrameScanner::scanFile(const QString &path)
{
    const MappedFile file(path);
    return scan(file.data(), file.size());
}
