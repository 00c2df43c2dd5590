/*
 * Chooses a probe by the file's first bytes: Ogg, RIFF or FORM, an MP4 ftyp box at offset 4, or
 * else the four bytes after any ID3v2 tags for FLAC or WavPack.
 */
#include "formats/AudioFileLength.h"

#include "formats/ByteReads.h"
#include "formats/FlacStreamInfo.h"
#include "formats/Mp4TrackLength.h"
#include "formats/OggGranuleLength.h"
#include "formats/PcmHeaderLength.h"
#include "formats/WavPackLength.h"

#include <QFile>

namespace AudioFileLength {

ExactLength probeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(12);
    if (head.startsWith("OggS"))
        return OggGranuleLength::probe(file);
    if (head.startsWith("RIFF") || head.startsWith("FORM"))
        return PcmHeaderLength::probe(file);
    // A file under 8 bytes gives a shorter slice, which never matches.
    if (head.mid(4, 4) == "ftyp")
        return Mp4TrackLength::probe(file);
    // FLAC and WavPack may stand behind an ID3v2 tag, as MP3s do.
    const QByteArray own = ByteReads::readAt(file, ByteReads::id3v2Size(file), 4);
    if (own == "fLaC")
        return FlacStreamInfo::probe(file);
    if (own == "wvpk")
        return WavPackLength::probe(file);
    return {};
}

}
