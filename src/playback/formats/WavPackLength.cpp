#include "formats/WavPackLength.h"

#include "formats/ByteReads.h"

namespace WavPackLength {

ExactLength probe(QIODevice &file)
{
    const QByteArray b = ByteReads::readAt(file, ByteReads::id3v2Size(file), 32);
    if (b.size() < 32 || !b.startsWith("wvpk"))
        return {};
    // total_samples (32 bits at 12, its upper 8 bits at 11); all ones is unknown.
    const quint64 low = ByteReads::le(b, 12, 4);
    if (low == 0xFFFFFFFFu)
        return {};
    const qint64 samples = qint64((quint64(uchar(b[11])) << 32) | low);
    static const int rates[] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                32000, 44100, 48000, 64000, 88200, 96000, 192000};
    const quint64 flags = ByteReads::le(b, 24, 4);
    const int rateIndex = int((flags >> 23) & 0xF);
    // Index 15 is a rate kept in a metadata sub-block; not read here.
    if (rateIndex >= 15)
        return {};
    return {samples, rates[rateIndex]};
}

}
