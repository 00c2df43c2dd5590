#include "formats/OggGranuleLength.h"

#include "formats/ByteReads.h"

namespace {

constexpr int PageHeader = 27;
// The last page lies within the last 64 KB (a page holds at most 65,307
// bytes); the search goes back further only for pages without a granule.
constexpr qint64 TailChunk = 64 * 1024;
constexpr qint64 TailLimit = 1024 * 1024;

struct Codec
{
    int rate = 0;
    qint64 preSkip = 0;
};

Codec codecOf(const QByteArray &packet)
{
    if (packet.startsWith("\x01vorbis"))
        return {int(ByteReads::le(packet, 12, 4)), 0};
    if (packet.startsWith("OpusHead"))
        return {48000, qint64(ByteReads::le(packet, 10, 2))};
    // Ogg FLAC: 0x7F "FLAC", version, header count, "fLaC", the STREAMINFO
    // block header, then STREAMINFO with the rate 10 bytes in.
    if (packet.startsWith("\x7F" "FLAC") && packet.mid(9, 4) == "fLaC")
        return {int(ByteReads::be(packet, 17 + 10, 3) >> 4), 0};
    return {};
}

}

namespace OggGranuleLength {

ExactLength probe(QIODevice &file)
{
    const QByteArray first = ByteReads::readAt(file, 0, PageHeader + 255 + 64);
    if (first.size() < PageHeader + 1 || !first.startsWith("OggS") || !(uchar(first[5]) & 0x02))
        return {};
    const quint64 serial = ByteReads::le(first, 14, 4);
    const int segments = uchar(first[26]);
    const Codec codec = codecOf(first.mid(PageHeader + segments));
    if (codec.rate <= 0)
        return {};

    const qint64 size = file.size();
    for (qint64 back = TailChunk; back <= TailLimit + TailChunk; back += TailChunk) {
        const qint64 from = qMax<qint64>(0, size - back);
        const QByteArray tail = ByteReads::readAt(file, from, qMin(back, size));
        // The last page of our stream that carries a granule position.
        for (qsizetype at = tail.lastIndexOf("OggS"); at >= 0; at = at > 0 ? tail.lastIndexOf("OggS", at - 1) : -1) {
            if (at + PageHeader > tail.size() || tail[at + 4] != 0)
                continue;
            if (ByteReads::le(tail, at + 14, 4) != serial) {
                // Another stream ends the file: chained or multiplexed.
                return {};
            }
            const quint64 granule = ByteReads::le(tail, at + 6, 8);
            if (granule == ~quint64(0))
                continue;
            const qint64 samples = qint64(granule) - codec.preSkip;
            if (samples <= 0)
                return {};
            return {samples, codec.rate};
        }
        if (from == 0)
            break;
    }
    return {};
}

}
