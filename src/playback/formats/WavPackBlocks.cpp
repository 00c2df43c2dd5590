/*
 * Finds the WavPack block set holding a sample without any index. probe accepts a file only when a
 * valid initial block numbered 0 sits at offset 0 and WavPackLength yields a total. blockHolding
 * hands FrameSearch a Reader that spots block headers in a FileWindow, with bounds from offset 0
 * to the file's end, where the total sample count lies. A candidate set start counts only if the
 * next set starts exactly where its sample count says, or if its samples reach the total.
 */
#include "formats/WavPackBlocks.h"

#include "formats/ByteReads.h"
#include "formats/FrameSearch.h"
#include "formats/WavPackLength.h"

#include <cstring>

namespace {

constexpr qint64 HeaderBytes = 32;
// Blocks hold at most 131,072 samples a channel; far larger is no block.
constexpr quint32 LongestBlockBytes = 16 * 1024 * 1024;
// The flag of a set's first block (one block per channel pair).
constexpr quint32 InitialBlock = 0x800;

struct Header
{
    qint64 length = 0; // the whole block
    qint64 sample = 0;
    qint64 samples = 0;
    bool initial = false;
};

// The size field counts the bytes after its first 8, so a stored 24 gives length 32: a block that
// is header only. The sample number takes its top 8 bits from p[10], so p[10]=1 with a low word of
// 0 gives 4294967296.
bool parseHeader(const uchar *p, qint64 available, Header &h)
{
    if (available < HeaderBytes || std::memcmp(p, "wvpk", 4) != 0)
        return false;
    const auto le = [p](int at, int bytes) {
        quint64 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | p[at + i];
        return v;
    };
    const quint64 size = le(4, 4);
    const quint64 version = le(8, 2);
    if (size < HeaderBytes - 8 || size > LongestBlockBytes || version < 0x402 || version > 0x410)
        return false;
    h.length = qint64(size) + 8;
    h.sample = qint64((quint64(p[10]) << 32) | le(16, 4));
    h.samples = qint64(le(20, 4));
    h.initial = (le(24, 4) & InitialBlock) != 0;
    return true;
}

// It keeps the total and the file size so that next can report the last set as ending at {m_end,
// m_samples}, the same upper bound FrameSearch starts with.
class Reader : public FrameReader
{
public:
    Reader(qint64 samples, qint64 end)
        : m_samples(samples)
        , m_end(end)
    {
    }

    bool header(FileWindow &file, qint64 offset, Header &h) const
    {
        qint64 available = 0;
        const uchar *p = file.at(offset, HeaderBytes, available);
        return p && parseHeader(p, available, h);
    }

    FramePlace firstFrom(FileWindow &file, qint64 offset, qint64 limit) const override
    {
        for (qint64 pos = offset; pos < limit;) {
            qint64 available = 0;
            const uchar *p = file.at(pos, 64 * 1024, available);
            if (!p || available < HeaderBytes)
                return {};
            // Stopping 31 bytes short of the window's end keeps every parsed header inside
            // available. The next window starts at pos+scan, so those bytes are scanned again.
            const qint64 scan = qMin(available - HeaderBytes + 1, limit - pos);
            for (qint64 i = 0; i < scan;) {
                const void *w = std::memchr(p + i, 'w', size_t(scan - i));
                if (!w)
                    break;
                i = static_cast<const uchar *>(w) - p;
                Header h;
                // A 'w' byte alone is common inside audio data, so a candidate must parse as an
                // initial block with samples and also be followed by its next set.
                if (parseHeader(p + i, available - i, h) && h.initial && h.samples > 0) {
                    const FramePlace found{pos + i, h.sample};
                    if (next(file, found).found())
                        return found;
                    p = file.at(pos, 64 * 1024, available); // the check may have read elsewhere
                    if (!p)
                        return {};
                }
                ++i;
            }
            pos += qMax<qint64>(1, scan);
        }
        return {};
    }

    FramePlace next(FileWindow &file, const FramePlace &place) const override
    {
        Header h;
        if (!header(file, place.offset, h) || !h.initial || h.sample != place.sample)
            return {};
        const qint64 wanted = h.sample + h.samples;
        // Reaching the total confirms the last set, so it needs no block after it.
        if (wanted >= m_samples)
            return {m_end, m_samples}; // the last set
        // The set's other blocks (further channel pairs) share its sample.
        qint64 at = place.offset + h.length;
        // At most 64 blocks are stepped over. Blocks with no samples are passed whatever their
        // sample number.
        for (int block = 0; block < 64; ++block) {
            Header following;
            if (!header(file, at, following))
                return {};
            if (following.initial && following.samples > 0 && following.sample == wanted)
                return {at, wanted};
            // A block with samples that neither starts the wanted set nor shares this set's sample
            // means the chain does not follow on.
            if (following.sample != h.sample && following.samples > 0)
                return {};
            at += following.length;
        }
        return {};
    }

private:
    const qint64 m_samples;
    const qint64 m_end;
};

}

std::unique_ptr<WavPackBlocks> WavPackBlocks::probe(QIODevice &file)
{
    const QByteArray head = ByteReads::readAt(file, 0, HeaderBytes);
    Header h;
    // Requiring a parsed initial block numbered 0 at offset 0 turns away files with anything in
    // front of the audio.
    if (head.size() < HeaderBytes || !parseHeader(reinterpret_cast<const uchar *>(head.constData()), head.size(), h)
        || !h.initial || h.sample != 0)
        return nullptr;
    const ExactLength length = WavPackLength::probe(file);
    if (!length.known())
        return nullptr;
    std::unique_ptr<WavPackBlocks> out(new WavPackBlocks);
    out->m_samples = length.samples;
    out->m_rate = length.sampleRate;
    return out;
}

FramePlace WavPackBlocks::blockHolding(QIODevice &file, qint64 sample) const
{
    // Out-of-range samples, including every sample of an empty file, are not found without reading
    // the file.
    if (sample < 0 || sample >= m_samples)
        return {};
    FileWindow window(file);
    const Reader reader(m_samples, window.size());
    // A block is about a second; two are walked as quickly as guessed.
    return FrameSearch::frameHolding(window, reader, FramePlace{0, 0}, FramePlace{window.size(), m_samples}, sample,
                                     2 * m_rate);
}
