#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

// Small helpers for the header probes: big- and little-endian numbers from
// a byte array (0 past its end), and reads at an offset of a file.
namespace ByteReads {

inline quint64 be(const QByteArray &b, qsizetype at, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | (at + i < b.size() ? uchar(b[at + i]) : 0u);
    return v;
}

inline quint64 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | (at + i < b.size() ? uchar(b[at + i]) : 0u);
    return v;
}

inline QByteArray readAt(QIODevice &file, qint64 offset, qint64 size)
{
    if (offset < 0 || !file.seek(offset))
        return QByteArray();
    return file.read(size);
}

// The size of the ID3v2 tags at the start, which some FLAC and WavPack
// files carry in front of their own header.
inline qint64 id3v2Size(QIODevice &file)
{
    qint64 pos = 0;
    for (;;) {
        const QByteArray h = readAt(file, pos, 10);
        if (h.size() < 10 || !h.startsWith("ID3"))
            return pos;
        const qint64 body = (qint64(uchar(h[6]) & 0x7F) << 21) | (qint64(uchar(h[7]) & 0x7F) << 14)
            | (qint64(uchar(h[8]) & 0x7F) << 7) | qint64(uchar(h[9]) & 0x7F);
        pos += 10 + body + ((uchar(h[5]) & 0x10) ? 10 : 0);
    }
}

}
