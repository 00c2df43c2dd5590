/*
 * Finds MPEG Layer III frames in a file and turns them into frame counts, offset tables and
 * position estimates. walk skips leading ID3v2 tags and finds the first frame that starts a chain.
 * It passes over a Xing, Info or VBRI header frame, then counts frames, resyncing past damage and
 * stopping at trailing tags; scan and buildTable run it over a whole mapped file. probeFile reads
 * only the head and tail to learn the stream, its end and whether the bitrate is constant, and
 * sampleAcross refines its map from sampled windows. estimatedOffset interpolates on that map, and
 * frameNear, frameOffset and frameIndexAt find exact frames with small reads.
 */
#include "Mp3FrameScanner.h"

#include <algorithm>
#include <QFile>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// length is the whole frame in bytes, header included, so a frame's offset plus its length is the
// next frame's offset.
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
    // Eleven sync bits: all of the first byte and the top three of the second.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;
    const int layer = (p[1] >> 1) & 3;
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Version value 1 and rate index 3 are refused; layer value 1 is Layer III; bitrate index 15
    // is refused.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int kbpsV1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kbpsV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    h.version = version;
    // Rate index 0 gives 44100 Hz for MPEG-1, 22050 for MPEG-2 and 11025 for MPEG-2.5.
    h.sampleRate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int kbps = version == 3 ? kbpsV1[bitrateIndex] : kbpsV2[bitrateIndex];
    h.kbps = kbps;
    h.samplesPerFrame = version == 3 ? 1152 : 576;
    // Samples / 8 times bits per second over the rate, rounded down, plus the padding byte: MPEG-1
    // at 44100 Hz and 128 kbit/s gives 144 * 128000 / 44100 = 417, or 418 when padded.
    h.length = (h.samplesPerFrame / 8) * kbps * 1000 / h.sampleRate + padding;
    h.mono = ((p[3] >> 6) & 3) == 3;
    return true;
}

bool sameStream(const FrameHeader &a, const FrameHeader &b)
{
    // Bitrate and padding may change from frame to frame, so only version and rate tie frames to
    // one stream.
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
        // Seven bits per size byte: 00 00 02 01 gives 2 * 128 + 1 = 257, so the tag takes 267
        // bytes, or 277 with the footer flag of byte 5. pos may end past size, which walk treats
        // as no audio.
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
    // The Xing or Info tag follows the 4-byte header and the side information, 17 or 32 bytes for
    // MPEG-1 (mono or not) and 9 or 17 otherwise. It counts only when bit 0 of its big-endian
    // flags, the frame-count field, is set; a VBRI tag sits 32 bytes after the header.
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
    // Xing's frame count follows its four flag bytes; VBRI's sits 14 bytes into its tag.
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
    // The first chain must start within 64 KiB of the tags' end, or the result stays empty.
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
        // A frame of another version or rate is treated like damage, not counted.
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
        // Resync needs a chain, not a lone header, so bytes that merely look like a sync word are
        // passed over; when none is found, pos reaches size and the loop ends.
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
    // Rounds up so one entry spans at least a second: (44100 + 1151) / 1152 = 39 frames for MPEG-1
    // at 44100 Hz, and 42 for MPEG-2 at 24000 Hz.
    return samplesPerFrame > 0 ? qMax(1, (sampleRate + samplesPerFrame - 1) / samplesPerFrame) : 1;
}

// A read-only view of a whole file, mapped when possible and otherwise read into memory. The QFile
// member stays open for the object's life because the mapping belongs to it. size() is 0 whenever
// there are no bytes, so an unreadable file walks as empty.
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
    // A negative offset, such as a -1 from a failed search, gives empty bytes; near the file's
    // end, fewer than length bytes come back.
    if (offset < 0 || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

// The frame chain that starts nearest to the expected offset, looking up to
// slack bytes either side; -1 when there is none.
qint64 chainNear(QFile &file, qint64 expected, qint64 slack, const FrameHeader &stream, int bitrateByte, qint64 limit)
{
    const qint64 from = qMax<qint64>(0, expected - slack);
    // The window spans slack bytes either side of expected, plus two longest frames and a header,
    // so a candidate's following frame can be checked. It stops at limit, keeping trailing tags
    // out; there a frame ending exactly at the window's end counts as a chain, which is how the
    // last frame is found.
    const QByteArray bytes = readAt(file, from, qMin(2 * slack + 2 * LongestFrame + 8, limit - from));
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    qint64 best = -1;
    for (qint64 i = 0; i + 4 <= bytes.size() && from + i <= expected + slack; ++i) {
        FrameHeader h;
        // A bitrateByte of 0 or more admits only frames with that bitrate nibble; -1 admits any
        // bitrate.
        if ((bitrateByte >= 0 && (p[i + 2] & 0xF0) != bitrateByte) || !frameChainAt(p, bytes.size(), i, h)
            || !sameStream(stream, h))
            continue;
        // The candidate closest to expected wins, the earlier one on a tie: with expected 1000 and
        // slack 2, offsets 998 to 1002 are tried.
        if (best < 0 || qAbs(from + i - expected) < qAbs(best - expected))
            best = from + i;
    }
    return best;
}


// The frame places the Xing or VBRI header's table gives: Xing's has 100
// entries, each the byte (in 256ths of the stream) where that percent of the
// playing time begins; VBRI's the bytes of each run of frames.
std::vector<Mp3FrameScanner::MapPoint> headerMap(const uchar *frame, const FrameHeader &h, qint64 frameOffset,
                                                  const Mp3FrameScanner::Probe &probe)
{
    std::vector<Mp3FrameScanner::MapPoint> map;
    const double frames = double(probe.counts.audioFrames);
    const int sideInfo = h.version == 3 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const int xing = 4 + sideInfo;
    if (xing + 8 <= h.length
        && (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0)) {
        // Flags bit 0 marks a 4-byte frame count, bit 1 a 4-byte byte count, bit 2 the 100-byte
        // table; each field present moves at past itself.
        const quint32 flags = bigEndian32(frame + xing + 4);
        int at = xing + 8;
        if (flags & 1)
            at += 4;
        // With no byte count, or a zero one, the stream runs from the header frame to the end of
        // the audio data.
        qint64 bytes = probe.audioEnd - frameOffset;
        if (flags & 2) {
            if (bigEndian32(frame + at) > 0)
                bytes = qint64(bigEndian32(frame + at));
            at += 4;
        }
        if (!(flags & 4) || at + 100 > h.length)
            return map;
        for (int i = 0; i < 100; ++i)
            map.push_back({frames * i / 100.0, frameOffset + qint64(double(frame[at + i]) / 256.0 * double(bytes))});
    } else {
        const int vbri = 4 + 32;
        if (vbri + 26 > h.length || std::memcmp(frame + vbri, "VBRI", 4) != 0)
            return map;
        // Big-endian fields: number of entries, scale, bytes per entry (1 to 4 accepted) and
        // frames per entry; all entries must lie inside the frame.
        const int entries = (frame[vbri + 18] << 8) | frame[vbri + 19];
        const int scale = (frame[vbri + 20] << 8) | frame[vbri + 21];
        const int entryBytes = (frame[vbri + 22] << 8) | frame[vbri + 23];
        const int framesPerEntry = (frame[vbri + 24] << 8) | frame[vbri + 25];
        if (entryBytes < 1 || entryBytes > 4 || framesPerEntry < 1 || vbri + 26 + entries * entryBytes > h.length)
            return map;
        // Entries count from the first audio frame, each adding its run's size times the scale,
        // with a scale of 0 taken as 1.
        qint64 offset = probe.firstAudioFrame;
        for (int i = 0; i < entries; ++i) {
            map.push_back({double(i) * framesPerEntry, offset});
            qint64 size = 0;
            for (int b = 0; b < entryBytes; ++b)
                size = (size << 8) | frame[vbri + 26 + i * entryBytes + b];
            offset += size * qMax(1, scale);
        }
    }
    // From the first audio frame to the end of the data, never backwards.
    if (map.empty())
        return map;
    map.front() = {0.0, probe.firstAudioFrame};
    for (size_t i = 1; i < map.size(); ++i)
        map[i].offset = qBound(map[i - 1].offset, map[i].offset, probe.audioEnd);
    map.push_back({frames, probe.audioEnd});
    return map;
}

// Bytes read at each place sampled: some frames at any bitrate.
constexpr qint64 SampleBytes = 8 * 1024;
// Places read at first, evenly over the audio data, then where the bitrate
// changes most between neighbours, in rounds; each round's reads run at
// once, so a share that is slow to answer costs one wait a round.
constexpr int EvenSamples = 16;
constexpr int SamplesPerRound = 8;
constexpr int Rounds = 2;

// Bytes per frame of the frames found in a window read at an offset; 0 when
// no frames follow each other there.
double bytesPerFrame(const QByteArray &bytes, const FrameHeader &stream)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 pos = 0;
    FrameHeader h;
    // Finds a chain first, then counts back-to-back frames until one is missing or cut off by the
    // window's end. Fewer than two frames give 0, so a stray header never becomes a density.
    while (pos + 4 <= size && !(frameChainAt(p, size, pos, h) && sameStream(stream, h)))
        ++pos;
    qint64 frames = 0, total = 0;
    while (pos + 4 <= size && parseHeader(p + pos, h) && sameStream(stream, h) && pos + h.length <= size) {
        ++frames;
        total += h.length;
        pos += h.length;
    }
    return frames >= 2 ? double(total) / double(frames) : 0.0;
}

// The windows at the offsets, each read on a thread of its own.
std::vector<QByteArray> readAll(const QString &path, const std::vector<qint64> &offsets)
{
    std::vector<QByteArray> out(offsets.size());
    // One descriptor serves every reader: pread takes its own offset and leaves the file position
    // alone. Each thread writes only its own slot of out, and all are joined before out is
    // returned.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    std::vector<std::thread> readers;
    for (size_t i = 0; i < offsets.size(); ++i) {
        try {
            readers.emplace_back([&out, &offsets, fd, i] {
                QByteArray bytes(SampleBytes, Qt::Uninitialized);
                const ssize_t n = ::pread(fd, bytes.data(), size_t(SampleBytes), off_t(offsets[i]));
                bytes.truncate(n > 0 ? qsizetype(n) : 0);
                out[i] = std::move(bytes);
            });
        } catch (const std::system_error &) {
            QByteArray bytes(SampleBytes, Qt::Uninitialized);
            const ssize_t n = ::pread(fd, bytes.data(), size_t(SampleBytes), off_t(offsets[i]));
            bytes.truncate(n > 0 ? qsizetype(n) : 0);
            out[i] = std::move(bytes);
        }
    }
    for (std::thread &t : readers)
        t.join();
    ::close(fd);
    return out;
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
        // The step comes from the first counted frame, parsed again since walk passes only its
        // index and offset; the reserve assumes frames of about 100 bytes or more.
        if (step == 0) {
            FrameHeader h;
            parseHeader(data + offset, h);
            step = tableStep(h.sampleRate, h.samplesPerFrame);
            table.offsets.reserve(size_t(size / (qint64(step) * 100) + 1));
        }
        // Entry k holds frame k * step: with step 39, entries 0, 1 and 2 are frames 0, 39 and 78.
        if (index % step == 0)
            table.offsets.push_back(offset);
    });
    if (!table.counts.isMp3) {
        // The callback has already filled offsets for data that proved not to be MP3.
        table = FrameTable();
        return table;
    }
    table.step = step;
    // The size of the first ID3v2 tag only, not the sum over stacked tags.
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
    // Adds up back-to-back tags, reading ten bytes at each; streamBase keeps only the first tag's
    // size, as buildTable does. A read past the end finds no tag and ends the loop.
    for (;;) {
        const QByteArray tag = readAt(file, audioStart, 10);
        const qint64 length = firstId3v2Size(reinterpret_cast<const uchar *>(tag.constData()), tag.size());
        if (length == 0)
            break;
        if (audioStart == 0)
            probe.streamBase = length;
        audioStart += length;
    }

    // Only the head is read: the search window plus four longest frames, room for the chain test
    // and the three-frame bitrate check.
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

    qint64 headerFrame = -1;
    if (isFrameCountHeader(h0 + pos, first)) {
        probe.counts.hasFrameCountHeader = true;
        const qint64 count = headerFrameCount(h0 + pos, first);
        if (count > 0) {
            probe.counts.audioFrames = count;
            probe.lengthKnown = true;
        }
        headerFrame = pos;
        pos += first.length;
    }
    probe.firstAudioFrame = audioStart + pos;

    FrameHeader a;
    // Without a frame after the header, the probe returns with isMp3 set but no end, map or
    // estimate.
    if (pos + 4 > headSize || !parseHeader(h0 + pos, a) || !sameStream(first, a))
        return probe;
    qint64 audioEnd = size;
    const QByteArray v1 = readAt(file, size - 128, 3);
    if (v1 == "TAG")
        audioEnd -= 128;
    const QByteArray ape = readAt(file, audioEnd - 32, 32);
    if (ape.size() == 32 && ape.startsWith("APETAGEX")) {
        const auto *f = reinterpret_cast<const uchar *>(ape.constData());
        // The APE footer's size is little-endian in bytes 12 to 15; when the top bit of byte 23 is
        // set, 32 more bytes come off.
        const qint64 apeSize = qint64(f[12]) | qint64(f[13]) << 8 | qint64(f[14]) << 16 | qint64(f[15]) << 24;
        const bool hasHeader = (f[23] & 0x80) != 0;
        audioEnd -= apeSize + (hasHeader ? 32 : 0);
    }
    probe.audioEnd = audioEnd;
    // A header's table is used only with its frame count, since its points are spread over that
    // count.
    if (headerFrame >= 0 && probe.lengthKnown)
        probe.map = headerMap(h0 + headerFrame, first, audioStart + headerFrame, probe);
    // mean keeps the fraction of the first audio frame's unpadded size: 144 * 128 * 1000 / 44100 =
    // 417.96 at 128 kbit/s. Dividing 4,179,600 audio bytes by it gives 10000 frames, and times
    // 1152 / 44100 about 261 s.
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
    // Padded and unpadded frames average to mean, so frame k starts within a byte or two of
    // firstAudioFrame + k * mean, which a slack of 2 covers; with 10000 frames, the last is sought
    // near 9999 * 417.96 bytes in.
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
    // Starts from the last entry at or before the frame and steps over the rest: step 39 and frame
    // 100 give entry 2 (frame 78) and 22 frames to step over.
    const size_t entry = size_t(frame / table.step);
    if (entry >= table.offsets.size())
        return -1;
    qint64 remaining = frame - qint64(entry) * table.step;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 from = table.offsets[entry];
    // Enough bytes for those frames at their longest, plus the target's header.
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
    // Frame 1000 at 417.96 bytes each is sought near firstAudioFrame + 417960, within 2 bytes, at
    // the first audio frame's bitrate.
    const qint64 expected = probe.firstAudioFrame + qint64(frame * probe.meanFrameBytes);
    return chainNear(file, expected, 2, stream, uchar(firstBytes[2]) & 0xF0, probe.audioEnd);
}

Mp3FrameScanner::Result Mp3FrameScanner::scanFile(const QString &path)
{
    const MappedFile file(path);
    return scan(file.data(), file.size());
}

void Mp3FrameScanner::sampleAcross(const QString &path, Probe &probe)
{
    const qint64 first = probe.firstAudioFrame;
    const qint64 span = probe.audioEnd - first;
    // Audio of 32 KiB or less, four windows' worth, is not sampled, and the probe keeps what it
    // had.
    if (!probe.counts.isMp3 || span <= 4 * SampleBytes)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = readAt(file, first, 4);
    FrameHeader stream;
    if (head.size() < 4 || !parseHeader(reinterpret_cast<const uchar *>(head.constData()), stream))
        return;
    // Bytes per frame at each place read (the middle of its window).
    std::map<qint64, double> density;
    const auto read = [&](const std::vector<qint64> &offsets) {
        const std::vector<QByteArray> windows = readAll(path, offsets);
        for (size_t i = 0; i < offsets.size(); ++i)
            if (const double b = bytesPerFrame(windows[i], stream); b > 0.0)
                density[offsets[i] + SampleBytes / 2] = b;
    };
    std::vector<qint64> even;
    for (int k = 0; k < EvenSamples; ++k)
        even.push_back(first + qint64((k + 0.5) / EvenSamples * double(span)) - SampleBytes / 2);
    read(even);
    for (int round = 0; round < Rounds && density.size() >= 2; ++round) {
        // Between the neighbours whose bitrates differ most over the most
        // bytes: there the estimate is least sure.
        std::vector<std::pair<double, qint64>> doubt;
        for (auto a = density.begin(), b = std::next(a); b != density.end(); ++a, ++b) {
            // Neighbours under two windows apart are not split, so a new window never overlaps
            // theirs.
            if (b->first - a->first < 2 * SampleBytes)
                continue;
            // Relative change times distance: 400 and 440 bytes per frame, 100,000 bytes apart,
            // score 0.1 * 100000 = 10000.
            const double change = qAbs(b->second - a->second) / qMin(a->second, b->second);
            doubt.push_back({change * double(b->first - a->first), (a->first + b->first) / 2 - SampleBytes / 2});
        }
        std::sort(doubt.begin(), doubt.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
        std::vector<qint64> more;
        // At most eight windows a round, and only where the score is above zero; equal densities
        // everywhere end the rounds early.
        for (size_t i = 0; i < doubt.size() && int(more.size()) < SamplesPerRound && doubt[i].first > 0.0; ++i)
            more.push_back(doubt[i].second);
        if (more.empty())
            break;
        read(more);
    }
    if (density.empty())
        return;
    // Each place stands for the bytes from halfway to the place before to
    // halfway to the one after.
    std::vector<MapPoint> map{{0.0, first}};
    double frames = 0.0;
    qint64 from = first;
    for (auto it = density.begin(); it != density.end(); ++it) {
        const auto next = std::next(it);
        const qint64 to = next == density.end() ? probe.audioEnd : (it->first + next->first) / 2;
        // Frames add up share by share: 100,000 bytes at 400 bytes per frame add 250 frames, and
        // each boundary becomes a map point holding the running total.
        frames += double(to - from) / it->second;
        map.push_back({frames, to});
        from = to;
    }
    probe.map = std::move(map);
    // The new map and seconds replace what probeFile set, including any header table.
    probe.estimatedSeconds = frames * probe.counts.samplesPerFrame / probe.counts.sampleRate;
}

qint64 Mp3FrameScanner::estimatedOffset(const Probe &probe, double frame)
{
    const std::vector<MapPoint> &map = probe.map;
    if (map.size() < 2)
        return -1;
    // Finds the first point past the frame, which requires the map to rise in frame; a frame
    // outside the map gets the nearer end's offset.
    const auto after = std::upper_bound(map.begin(), map.end(), frame,
                                        [](double f, const MapPoint &p) { return f < p.frame; });
    if (after == map.begin())
        return map.front().offset;
    if (after == map.end())
        return map.back().offset;
    const MapPoint &a = *std::prev(after);
    const MapPoint &b = *after;
    const double part = b.frame > a.frame ? (frame - a.frame) / (b.frame - a.frame) : 0.0;
    // Linear between the two points: a = (100, 40000) and b = (200, 80000) put frame 150 at 60000.
    return a.offset + qint64(part * double(b.offset - a.offset));
}

qint64 Mp3FrameScanner::frameNear(const QString &path, const Probe &probe, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    FrameHeader stream;
    const QByteArray head = readAt(file, probe.firstAudioFrame, 4);
    if (head.size() < 4 || !parseHeader(reinterpret_cast<const uchar *>(head.constData()), stream))
        return -1;
    // The offset is clamped into the audio and searched four longest frames either side at any
    // bitrate, so files whose bitrate varies are handled too.
    return chainNear(file, qBound(probe.firstAudioFrame, offset, probe.audioEnd), 4 * LongestFrame, stream, -1,
                     probe.audioEnd);
}

qint64 Mp3FrameScanner::frameIndexAt(const QString &path, const FrameTable &table, qint64 offset)
{
    if (table.isEmpty() || table.step <= 0 || offset < table.offsets.front())
        return -1;
    const auto after = std::upper_bound(table.offsets.begin(), table.offsets.end(), offset);
    // upper_bound gives the first entry past offset, so the one before it is the last entry at or
    // before it; the check above keeps that index from going below zero.
    const size_t entry = size_t(std::distance(table.offsets.begin(), after)) - 1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 from = table.offsets[entry];
    const QByteArray bytes = readAt(file, from, offset - from + 4);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    qint64 pos = 0;
    qint64 index = qint64(entry) * table.step;
    // Counts frames from that entry until offset is reached: step 39, entry 2 and three frames
    // walked give index 81.
    while (from + pos < offset) {
        FrameHeader h;
        if (pos + 4 > bytes.size() || !parseHeader(p + pos, h))
            return -1;
        pos += h.length;
        ++index;
    }
    // An offset inside a frame rather than at its start gives -1, as does an index past the
    // counted frames.
    return from + pos == offset && index < table.counts.audioFrames ? index : -1;
}
