#include "formats/PcmHeaderLength.h"

#include "formats/ByteReads.h"

#include <cmath>
#include <optional>

namespace {

// Chunks walked before the data chunk; real files have a handful.
constexpr int MaxChunks = 1000;

// Calls visit(id, body offset, body size) for each chunk after the 12-byte
// file header, until it gives a length or the chunks end.
template<typename Visit>
ExactLength walkChunks(QIODevice &file, bool bigEndian, Visit visit)
{
    const qint64 size = file.size();
    qint64 at = 12;
    for (int n = 0; n < MaxChunks && at + 8 <= size; ++n) {
        const QByteArray h = ByteReads::readAt(file, at, 8);
        const qint64 chunkSize = qint64(bigEndian ? ByteReads::be(h, 4, 4) : ByteReads::le(h, 4, 4));
        if (const std::optional<ExactLength> length = visit(h.left(4), at + 8, chunkSize))
            return *length;
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return {};
}

ExactLength wav(QIODevice &file)
{
    int blockAlign = 0;
    int rate = 0;
    return walkChunks(file, false, [&](const QByteArray &id, qint64 body, qint64 bodySize) -> std::optional<ExactLength> {
        if (id == "fmt ") {
            const QByteArray fmt = ByteReads::readAt(file, body, 16);
            const int tag = int(ByteReads::le(fmt, 0, 2));
            // PCM, IEEE float, or the extensible form of either.
            if (tag != 1 && tag != 3 && tag != 0xFFFE)
                return ExactLength();
            rate = int(ByteReads::le(fmt, 4, 4));
            blockAlign = int(ByteReads::le(fmt, 12, 2));
        } else if (id == "data") {
            if (blockAlign <= 0 || rate <= 0)
                return ExactLength();
            const qint64 present = qMin(bodySize, file.size() - body);
            return ExactLength{present / blockAlign, rate};
        }
        return std::nullopt;
    });
}

// The 80-bit IEEE extended rate of an AIFF COMM chunk.
int extendedRate(const QByteArray &b, qsizetype at)
{
    const int exponent = int(ByteReads::be(b, at, 2) & 0x7FFF);
    const quint64 mantissa = ByteReads::be(b, at + 2, 8);
    if (exponent == 0 || mantissa == 0)
        return 0;
    const double rate = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return rate >= 1.0 && rate < 1e7 ? int(std::llround(rate)) : 0;
}

ExactLength aiff(QIODevice &file)
{
    return walkChunks(file, true, [&](const QByteArray &id, qint64 body, qint64) -> std::optional<ExactLength> {
        if (id != "COMM")
            return std::nullopt;
        const QByteArray comm = ByteReads::readAt(file, body, 18);
        return ExactLength{qint64(ByteReads::be(comm, 2, 4)), extendedRate(comm, 8)};
    });
}
}

namespace PcmHeaderLength {

ExactLength probe(QIODevice &file)
{
    const QByteArray head = ByteReads::readAt(file, 0, 12);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return wav(file);
    if (head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC"))
        return aiff(file);
    return {};
}

}
