#include "formats/Mp4TrackLength.h"

#include "formats/ByteReads.h"

#include <optional>

namespace {

// Boxes read whole; a moov holding anything larger is no audio file of ours.
constexpr qint64 MaxMoovBytes = 64 * 1024 * 1024;

struct Box
{
    QByteArray type;
    qsizetype body = 0; // where the contents start
    qsizetype end = 0;
};

// The child boxes of data[from, to).
std::optional<Box> findChild(const QByteArray &data, qsizetype from, qsizetype to, const char *type)
{
    qsizetype at = from;
    while (at + 8 <= to) {
        qint64 size = qint64(ByteReads::be(data, at, 4));
        qsizetype header = 8;
        if (size == 1) {
            size = qint64(ByteReads::be(data, at + 8, 8));
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        if (size < header || at + size > to)
            return std::nullopt;
        if (data.mid(at + 4, 4) == type)
            return Box{data.mid(at + 4, 4), at + header, qsizetype(at + size)};
        at += qsizetype(size);
    }
    return std::nullopt;
}

std::optional<Box> path(const QByteArray &data, const Box &from, std::initializer_list<const char *> types)
{
    Box box = from;
    for (const char *type : types) {
        const std::optional<Box> child = findChild(data, box.body, box.end, type);
        if (!child)
            return std::nullopt;
        box = *child;
    }
    return box;
}

// The moov box of the file, read whole.
QByteArray readMoov(QIODevice &file)
{
    const qint64 size = file.size();
    qint64 at = 0;
    while (at + 8 <= size) {
        const QByteArray h = ByteReads::readAt(file, at, 16);
        if (h.size() < 8)
            return {};
        qint64 boxSize = qint64(ByteReads::be(h, 0, 4));
        if (boxSize == 1)
            boxSize = qint64(ByteReads::be(h, 8, 8));
        else if (boxSize == 0)
            boxSize = size - at;
        if (boxSize < 8)
            return {};
        if (h.mid(4, 4) == "moov")
            return boxSize <= MaxMoovBytes ? ByteReads::readAt(file, at, boxSize) : QByteArray();
        at += boxSize;
    }
    return {};
}

// Version 0 has 32-bit times, version 1 64-bit: the field's offset and size.
quint64 versioned(const QByteArray &data, const Box &box, int offset32, int offset64, bool isTime)
{
    const bool v1 = uchar(data[box.body]) == 1;
    return ByteReads::be(data, box.body + (v1 ? offset64 : offset32), v1 && isTime ? 8 : 4);
}

}

namespace Mp4TrackLength {

ExactLength probe(QIODevice &file)
{
    const QByteArray moovBytes = readMoov(file);
    if (moovBytes.isEmpty())
        return {};
    const Box moov{"moov", 8, moovBytes.size()};
    const std::optional<Box> mvhd = path(moovBytes, moov, {"mvhd"});
    if (!mvhd)
        return {};
    const quint64 movieScale = versioned(moovBytes, *mvhd, 12, 20, false);

    qsizetype at = moov.body;
    while (const std::optional<Box> trak = findChild(moovBytes, at, moov.end, "trak")) {
        at = trak->end;
        const std::optional<Box> hdlr = path(moovBytes, *trak, {"mdia", "hdlr"});
        if (!hdlr || moovBytes.mid(hdlr->body + 8, 4) != "soun")
            continue;
        const std::optional<Box> mdhd = path(moovBytes, *trak, {"mdia", "mdhd"});
        if (!mdhd)
            return {};
        const quint64 mediaScale = versioned(moovBytes, *mdhd, 12, 20, false);
        qint64 samples = qint64(versioned(moovBytes, *mdhd, 16, 24, true));
        if (mediaScale == 0 || samples <= 0 || mediaScale > 1000000)
            return {};
        // The track header's duration is what is presented: the edits, which
        // leave out the encoder's priming and may go past the last frame's
        // stated samples (the decoder gives the whole frame). It is at the
        // movie's time scale; the media's is the sample rate.
        const std::optional<Box> tkhd = path(moovBytes, *trak, {"tkhd"});
        const quint64 presented = tkhd ? versioned(moovBytes, *tkhd, 20, 28, true) : 0;
        if (presented > 0 && movieScale > 0)
            samples = qint64((presented * mediaScale + movieScale / 2) / movieScale);
        return {samples, int(mediaScale)};
    }
    return {};
}

}
