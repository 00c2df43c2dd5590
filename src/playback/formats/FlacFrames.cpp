/*
 * Finds the FLAC frame that holds a given sample without decoding. probe reads the metadata blocks
 * for STREAMINFO and the seek table, and checks the first frame's sync for the blocking strategy.
 * frameHolding narrows the search to the seek points around the sample and hands a Reader to
 * FrameSearch. The Reader finds headers by scanning for 0xFF, accepts one only if it fits the
 * stream and its CRC-8, and steps to the header numbered where a frame's samples end.
 */
#include "formats/FlacFrames.h"

#include "formats/ByteReads.h"
#include "formats/FrameSearch.h"

#include <cstring>

namespace {

// The longest frame header: sync and codes, a 7-byte number, 2 bytes of
// block size and of rate, the checksum.
constexpr qint64 LongestHeader = 16;
// Where STREAMINFO leaves the frame size open.
constexpr qint64 UnknownFrameBytes = 1024 * 1024;

// CRC-8 with polynomial 0x07 and a start value of 0, the checksum that ends a FLAC frame header.
quint8 crc8(const uchar *p, qint64 n)
{
    quint8 crc = 0;
    for (qint64 i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = quint8((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

struct Header
{
    qint64 sample = 0;
    int blockSize = 0;
};

// The frame header at p, checked against the stream and its own checksum.
bool parseHeader(const uchar *p, qint64 available, const FlacFrames::Stream &s, Header &h)
{
    // The sync is 0xFFF8 or 0xFFF9; the low bit marks variable block sizes.
    if (available < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8)
        return false;
    const bool variable = (p[1] & 1) != 0;
    const int blockCode = p[2] >> 4;
    const int rateCode = p[2] & 15;
    const int channelCode = p[3] >> 4;
    const int sizeCode = (p[3] >> 1) & 7;
    // Codes the format reserves, and the reserved bit, rule out a header.
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (p[3] & 1))
        return false;
    // Codes 0 to 7 mean that many channels plus one; codes 8 to 10 are stereo pairs.
    if ((channelCode < 8 ? channelCode + 1 : 2) != s.channels)
        return false;
    static const int sizes[] = {0, 8, 12, 0, 16, 20, 24, 32};
    // Size code 0 means as STREAMINFO says, so it always fits.
    if (sizeCode != 0 && sizes[sizeCode] != s.bitsPerSample)
        return false;
    // The frame or sample number, coded as UTF-8 extended to 36 bits.
    int more = 0;
    quint64 number = p[4];
    if (!(p[4] & 0x80)) {
        more = 0;
    } else {
        // The leading ones count the bytes: 0xE3 has 3, so 2 continuation bytes follow and 0x03
        // starts the value; 0xFE has 7, with 6 following and no value bits of its own.
        int lead = 0;
        while (lead < 8 && (p[4] & (0x80 >> lead)))
            ++lead;
        if (lead < 2 || lead > 7)
            return false;
        more = lead - 1;
        number = lead == 7 ? 0 : (p[4] & (0x7F >> lead));
    }
    qint64 i = 5;
    if (available < i + more + 5)
        return false;
    for (int k = 0; k < more; ++k, ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        number = (number << 6) | (p[i] & 0x3F);
    }
    // Code 1 is 192; codes 2 to 5 give 576 to 4608; codes 6 and 7 store the size minus one in 8 or
    // 16 bits; codes 8 to 15 give 256 to 32768.
    int block = 0;
    if (blockCode == 1)
        block = 192;
    else if (blockCode <= 5)
        block = 576 << (blockCode - 2);
    else if (blockCode == 6)
        block = p[i++] + 1;
    else if (blockCode == 7) {
        block = ((p[i] << 8) | p[i + 1]) + 1;
        i += 2;
    } else
        block = 256 << (blockCode - 8);
    static const int rates[] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
    // Code 0 keeps the stream's rate; codes 1 to 11 come from the table; code 12 is kHz in one
    // byte, and codes 13 and 14 are Hz or tens of Hz in two.
    int rate = s.rate;
    if (rateCode >= 1 && rateCode <= 11)
        rate = rates[rateCode];
    else if (rateCode == 12)
        rate = p[i++] * 1000;
    else if (rateCode == 13 || rateCode == 14) {
        rate = ((p[i] << 8) | p[i + 1]) * (rateCode == 14 ? 10 : 1);
        i += 2;
    }
    // The checksum covers every byte before it, so an i at or past the bytes read fails too.
    if (rate != s.rate || i >= available || crc8(p, i) != p[i])
        return false;
    if (variable != s.variable)
        return false;
    // A fixed-size stream numbers its frames: frame 10 of 4096-sample blocks starts at sample
    // 40960.
    h.sample = variable ? qint64(number) : qint64(number) * s.maxBlock;
    h.blockSize = block;
    return true;
}

class Reader : public FrameReader
{
public:
    Reader(const FlacFrames::Stream &stream, qint64 end)
        : m_stream(stream)
        , m_end(end)
    {
    }

    // The first header with a good checksum from offset on whose sample
    // number is wanted (any when wanted < 0).
    FramePlace headerFrom(FileWindow &file, qint64 offset, qint64 limit, qint64 wanted, Header &h) const
    {
        for (qint64 pos = offset; pos < limit;) {
            qint64 available = 0;
            const uchar *p = file.at(pos, 64 * 1024, available);
            if (!p || available < 6)
                return {};
            const qint64 scan = qMin(available - 1, limit - pos);
            for (qint64 i = 0; i < scan;) {
                const void *ff = std::memchr(p + i, 0xFF, size_t(scan - i));
                if (!ff)
                    break;
                i = static_cast<const uchar *>(ff) - p;
                // A header that may cross the window's end is read again from the next window
                // instead.
                if (available - i < LongestHeader && pos + i + LongestHeader <= m_end)
                    break; // read the header whole from here
                if (parseHeader(p + i, available - i, m_stream, h) && (wanted < 0 || h.sample == wanted))
                    return {pos + i, h.sample};
                ++i;
            }
            // Move on, keeping the last LongestHeader bytes for the next window so that no header
            // is lost at the seam, and always by at least 1.
            const qint64 advanced = qMax<qint64>(1, qMin(scan, available - LongestHeader));
            pos += advanced;
        }
        return {};
    }

    FramePlace firstFrom(FileWindow &file, qint64 offset, qint64 limit) const override
    {
        for (qint64 pos = offset; pos < limit;) {
            Header h;
            const FramePlace found = headerFrom(file, pos, limit, -1, h);
            if (!found.found())
                return {};
            // A candidate counts only when the frame after it is found too, which weeds out a
            // stray 0xFF with a lucky checksum.
            if (next(file, found).found())
                return found;
            pos = found.offset + 1;
        }
        return {};
    }

    FramePlace next(FileWindow &file, const FramePlace &place) const override
    {
        qint64 available = 0;
        const uchar *p = file.at(place.offset, LongestHeader, available);
        Header h;
        if (!p || !parseHeader(p, available, m_stream, h) || h.sample != place.sample)
            return {};
        // A frame reaching the stream's sample count is the last one; the next place is the end of
        // the file.
        if (h.sample + h.blockSize >= m_stream.samples)
            return {m_end, m_stream.samples}; // the last frame
        // The following header lies at least minFrameBytes on and at most maxFrameBytes on (1 MiB
        // when unknown), and must be numbered where this frame's samples end.
        const qint64 from = place.offset + qMax<qint64>(m_stream.minFrameBytes, 6);
        const qint64 span = m_stream.maxFrameBytes > 0 ? m_stream.maxFrameBytes : UnknownFrameBytes;
        Header following;
        return headerFrom(file, from, qMin(m_end, place.offset + span + 1), h.sample + h.blockSize, following);
    }

private:
    const FlacFrames::Stream m_stream;
    const qint64 m_end;
};

}

std::unique_ptr<FlacFrames> FlacFrames::probe(QIODevice &file)
{
    const QByteArray magic = ByteReads::readAt(file, 0, 4);
    if (magic != "fLaC")
        return nullptr;
    std::unique_ptr<FlacFrames> out(new FlacFrames);
    Stream &s = out->m_stream;
    QByteArray seekTable;
    qint64 pos = 4;
    // Each block has a 4-byte header: a last-block flag, a 7-bit type and a 24-bit length.
    for (bool last = false; !last;) {
        const QByteArray head = ByteReads::readAt(file, pos, 4);
        if (head.size() < 4)
            return nullptr;
        last = (uchar(head[0]) & 0x80) != 0;
        const int type = uchar(head[0]) & 0x7F;
        const qint64 length = qint64(ByteReads::be(head, 1, 3));
        // STREAMINFO holds block sizes in 16 bits and frame sizes in 24, then 64 bits holding the
        // rate (20), channels minus one (3), bits minus one (5) and samples (36).
        if (type == 0) {
            const QByteArray info = ByteReads::readAt(file, pos + 4, 34);
            if (info.size() < 34)
                return nullptr;
            s.minBlock = int(ByteReads::be(info, 0, 2));
            s.maxBlock = int(ByteReads::be(info, 2, 2));
            s.minFrameBytes = int(ByteReads::be(info, 4, 3));
            s.maxFrameBytes = int(ByteReads::be(info, 7, 3));
            const quint64 packed = ByteReads::be(info, 10, 8);
            s.rate = int(packed >> 44);
            s.channels = int((packed >> 41) & 7) + 1;
            s.bitsPerSample = int((packed >> 36) & 31) + 1;
            s.samples = qint64(packed & ((quint64(1) << 36) - 1));
        } else if (type == 3 && length <= 18 * 65536) {
            seekTable = ByteReads::readAt(file, pos + 4, length);
        }
        pos += 4 + length;
    }
    // An unknown rate or length, or block sizes the format does not allow, refuse the file.
    if (s.rate <= 0 || s.samples <= 0 || s.maxBlock < 16 || s.minBlock > s.maxBlock)
        return nullptr;
    // A stream of one block size numbers its frames, one of many its
    // samples; the first frame says which.
    const QByteArray first = ByteReads::readAt(file, pos, 2);
    if (first.size() < 2 || uchar(first[0]) != 0xFF || (uchar(first[1]) & 0xFE) != 0xF8)
        return nullptr;
    s.variable = (uchar(first[1]) & 1) != 0;
    out->m_firstFrame = pos;
    // Points: sample (64 bits), offset from the first frame (64), samples (16).
    for (qsizetype at = 0; at + 18 <= seekTable.size(); at += 18) {
        const quint64 sample = ByteReads::be(seekTable, at, 8);
        // All-ones placeholders and points past the end are skipped; a point is kept only if both
        // its sample and offset rise, so the list stays sorted.
        if (sample == ~quint64(0) || qint64(sample) >= s.samples)
            continue;
        const qint64 offset = pos + qint64(ByteReads::be(seekTable, at + 8, 8));
        if (out->m_points.empty() || (qint64(sample) > out->m_points.back().sample && offset > out->m_points.back().offset))
            out->m_points.push_back({offset, qint64(sample)});
    }
    return out;
}

FramePlace FlacFrames::frameHolding(QIODevice &file, qint64 sample) const
{
    if (sample < 0 || sample >= m_stream.samples)
        return {};
    FileWindow window(file);
    FramePlace lower{m_firstFrame, 0};
    FramePlace upper{window.size(), m_stream.samples};
    // lower becomes the last point at or before the sample, and upper the first point after it
    // that lies before the end of the file.
    for (const FramePlace &point : m_points) {
        if (point.sample <= sample)
            lower = point;
        else if (point.offset < upper.offset) {
            upper = point;
            break;
        }
    }
    const Reader reader(m_stream, window.size());
    // Within a few frames the walk is as quick as a guess.
    return FrameSearch::frameHolding(window, reader, lower, upper, sample, 4 * qint64(m_stream.maxBlock));
}
