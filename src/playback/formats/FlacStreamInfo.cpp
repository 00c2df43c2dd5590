#include "formats/FlacStreamInfo.h"

#include "formats/ByteReads.h"

namespace FlacStreamInfo {

ExactLength probe(QIODevice &file)
{
    const qint64 start = ByteReads::id3v2Size(file);
    // "fLaC", then the first metadata block, which is always STREAMINFO:
    // a 4-byte block header and 34 bytes.
    const QByteArray b = ByteReads::readAt(file, start, 4 + 4 + 34);
    if (b.size() < 42 || !b.startsWith("fLaC") || (uchar(b[4]) & 0x7F) != 0)
        return {};
    const QByteArray info = b.mid(8);
    // Bits: min/max block 16+16, min/max frame 24+24, rate 20, channels 3,
    // bits per sample 5, total samples 36.
    const quint64 packed = ByteReads::be(info, 10, 8);
    const int rate = int(packed >> 44);
    const qint64 samples = qint64(packed & ((quint64(1) << 36) - 1));
    return {samples, rate};
}

}
