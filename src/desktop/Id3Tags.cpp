/*
 * Reads title, artists and album from ID3 tags in a seekable stream. readFrom() first walks the
 * version 2 frames at the start and keeps the first usable text frame for each field. Only when
 * some field is still empty does it read the 128-byte version 1 tag at the end, which fills just
 * the empty fields. Both entry points hand it a QIODevice, so files and in-memory bytes take the
 * same path.
 */
#include "Id3Tags.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace Id3Tags {

namespace {

// Enough for any text frame worth showing; longer ones are cut.
constexpr qint64 MaxTextFrame = 64 * 1024;

// Takes seven bits from each of four bytes and ignores the high bit: 00 00 02 01 gives 2*128 + 1 =
// 257.
quint32 syncsafe(const uchar *p)
{
    return (quint32(p[0] & 0x7f) << 21) | (quint32(p[1] & 0x7f) << 14) | (quint32(p[2] & 0x7f) << 7)
        | quint32(p[3] & 0x7f);
}

// Used for version 2.2 and 2.3 sizes; the three bytes 00 01 00 read as 256.
quint32 bigEndian(const uchar *p, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Undoes unsynchronisation by dropping each zero byte that follows 0xFF, so FF 00 E0 becomes FF
// E0. A final FF with nothing after it is kept.
QByteArray removeUnsync(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        if (uchar(in[i]) == 0xff && i + 1 < in.size() && in[i + 1] == '\0')
            ++i;
    }
    return out;
}

QString decodeUtf16(const QByteArray &data, QStringConverter::Encoding fallback)
{
    QStringConverter::Encoding enc = fallback;
    qsizetype start = 0;
    // A byte-order mark picks the byte order and is skipped; without one, the fallback is used.
    if (data.size() >= 2 && uchar(data[0]) == 0xff && uchar(data[1]) == 0xfe) {
        enc = QStringConverter::Utf16LE;
        start = 2;
    } else if (data.size() >= 2 && uchar(data[0]) == 0xfe && uchar(data[1]) == 0xff) {
        enc = QStringConverter::Utf16BE;
        start = 2;
    }
    QStringDecoder decode(enc);
    return decode(data.mid(start));
}

// The frame's text; several values (v2.4 separates them with NUL) come back
// as a list.
QStringList frameTexts(const QByteArray &frame)
{
    if (frame.isEmpty())
        return {};
    const char encoding = frame[0];
    const QByteArray data = frame.mid(1);
    QString text;
    // The first byte names the encoding: 0 Latin-1, 1 UTF-16 with a byte-order mark, 2 UTF-16
    // big-endian, 3 UTF-8. Any other value gives no text.
    switch (encoding) {
    case 0:
        text = QString::fromLatin1(data);
        break;
    case 1:
        text = decodeUtf16(data, QStringConverter::Utf16LE);
        break;
    case 2:
        text = decodeUtf16(data, QStringConverter::Utf16BE);
        break;
    case 3:
        text = QString::fromUtf8(data);
        break;
    default:
        return {};
    }
    QStringList values;
    for (const QString &part : text.split(QChar(0))) {
        QString v = part;
        // A UTF-16 value after the first may bring its own byte-order mark.
        if (v.startsWith(QChar(0xfeff)))
            v.remove(0, 1);
        // Blank parts are dropped, so a trailing NUL adds no empty value.
        v = v.trimmed();
        if (!v.isEmpty())
            values.append(v);
    }
    return values;
}

void readVersion2(QIODevice &in, TrackTags &tags)
{
    uchar header[10];
    // The ten-byte header holds "ID3", the major version at byte 3, flags at byte 5 and, at bytes
    // 6 to 9, a syncsafe size that leaves out the header. Hence end is 10 + size.
    if (in.read(reinterpret_cast<char *>(header), 10) != 10 || header[0] != 'I' || header[1] != 'D' || header[2] != '3')
        return;
    const int version = header[3];
    if (version < 2 || version > 4)
        return;
    const bool tagUnsync = header[5] & 0x80;
    const qint64 end = 10 + qint64(syncsafe(header + 6));

    qint64 pos = 10;
    // With the extended-header flag set, version 4 counts the four size bytes inside the size and
    // version 3 does not, hence the added 4.
    if (version >= 3 && (header[5] & 0x40)) {
        uchar ext[4];
        if (in.read(reinterpret_cast<char *>(ext), 4) != 4)
            return;
        pos += version == 4 ? qint64(syncsafe(ext)) : 4 + qint64(bigEndian(ext, 4));
    }

    const int idSize = version == 2 ? 3 : 4;
    const int headerSize = version == 2 ? 6 : 10;
    // Version 2.2 frames have a six-byte header with a three-character id and a three-byte size.
    // Later versions have a four-character id, a four-byte size and two flag bytes. fh is sized
    // for the larger header.
    while (pos + headerSize <= end) {
        if (!in.seek(pos))
            return;
        uchar fh[10];
        if (in.read(reinterpret_cast<char *>(fh), headerSize) != headerSize || fh[0] == 0)
            return; // padding or the end of the file
        const QByteArray id(reinterpret_cast<const char *>(fh), idSize);
        // Version 3 frame sizes are plain big-endian; version 4 sizes are syncsafe.
        const qint64 size = version == 2 ? bigEndian(fh + 3, 3)
            : version == 3               ? bigEndian(fh + 4, 4)
                                         : syncsafe(fh + 4);
        const qint64 dataStart = pos + headerSize;
        pos = dataStart + size;
        // pos already points past this frame, so each continue below skips it. A size of zero, or
        // one that runs past the tag, ends the whole walk.
        if (size <= 0 || pos > end)
            return;

        QStringList *multi = nullptr;
        QString *single = nullptr;
        if (id == "TIT2" || id == "TT2")
            single = &tags.title;
        else if (id == "TPE1" || id == "TP1")
            multi = &tags.artists;
        else if (id == "TALB" || id == "TAL")
            single = &tags.album;
        // Only the three wanted frames are decoded, and only while their field is still empty, so
        // the first frame of each kind wins.
        if ((!single && !multi) || (single && !single->isEmpty()) || (multi && !multi->isEmpty()))
            continue;

        bool frameUnsync = tagUnsync;
        qint64 dataSize = size;
        // In version 3, the top two bits of the second flag byte mark compression and encryption.
        // In version 4, 0x0c marks those, 0x02 marks unsynchronisation and 0x01 a four-byte
        // data-length indicator.
        if (version == 3 && (fh[9] & 0xc0))
            continue; // compressed or encrypted
        if (version == 4) {
            if (fh[9] & 0x0c)
                continue; // compressed or encrypted
            frameUnsync = frameUnsync || (fh[9] & 0x02);
            if (fh[9] & 0x01) {
                // A data-length indicator comes first.
                dataSize -= 4;
                if (dataSize <= 0 || !in.seek(dataStart + 4))
                    continue;
            }
        }
        // The read starts right after the frame header, or after the indicator. At most
        // MaxTextFrame bytes are read, so a long frame is cut instead of loaded whole.
        QByteArray data = in.read(qMin(dataSize, MaxTextFrame));
        if (frameUnsync)
            data = removeUnsync(data);
        const QStringList values = frameTexts(data);
        if (values.isEmpty())
            continue;
        // A single field takes the first value; the artists take them all.
        if (single)
            *single = values.first();
        else
            *multi = values;
    }
}

QString version1Field(const QByteArray &tag, int offset)
{
    QByteArray field = tag.mid(offset, 30);
    const qsizetype nul = field.indexOf('\0');
    // Cut at the first NUL and trimmed of the spaces that pad the field.
    if (nul >= 0)
        field.truncate(nul);
    return QString::fromLatin1(field).trimmed();
}

void readVersion1(QIODevice &in, TrackTags &tags)
{
    // Version 1 is the last 128 bytes, starting with "TAG". Title, artist and album are 30-byte
    // Latin-1 fields at offsets 3, 33 and 63.
    if (in.size() < 128 || !in.seek(in.size() - 128))
        return;
    const QByteArray tag = in.read(128);
    if (tag.size() != 128 || !tag.startsWith("TAG"))
        return;
    // Only empty fields are filled, so version 2 values win.
    if (tags.title.isEmpty())
        tags.title = version1Field(tag, 3);
    if (tags.artists.isEmpty()) {
        const QString artist = version1Field(tag, 33);
        if (!artist.isEmpty())
            tags.artists = QStringList{artist};
    }
    if (tags.album.isEmpty())
        tags.album = version1Field(tag, 63);
}

TrackTags readFrom(QIODevice &in)
{
    TrackTags tags;
    readVersion2(in, tags);
    // The end of the stream is read only when a field is still missing.
    if (tags.title.isEmpty() || tags.artists.isEmpty() || tags.album.isEmpty())
        readVersion1(in, tags);
    return tags;
}

}

TrackTags read(const QString &path)
{
    // Never open a pipe or a device: that could block.
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    // A sequential device cannot seek to the frames or to the end, so it gives no tags.
    if (!f.open(QIODevice::ReadOnly) || f.isSequential())
        return {};
    return readFrom(f);
}

TrackTags fromBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const array, and the copy lets the argument stay const.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readFrom(buffer);
}

}
