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
        // One edit that starts the media later (the priming) and may end it
        // before its last samples (the padding of the last frame).
        if (const std::optional<Box> elst = path(moovBytes, *trak, {"edts", "elst"})) {
            const bool v1 = uchar(moovBytes[elst->body]) == 1;
            const quint64 entries = ByteReads::be(moovBytes, elst->body + 4, 4);
            const qsizetype entry = elst->body + 8;
            const quint64 editDuration = ByteReads::be(moovBytes, entry, v1 ? 8 : 4);
            const qint64 mediaTime = qint64(ByteReads::be(moovBytes, entry + (v1 ? 8 : 4), v1 ? 8 : 4));
            if (entries != 1)
                return {};
            if (mediaTime > 0 && mediaTime < samples)
                samples -= mediaTime;
            if (editDuration > 0 && movieScale > 0) {
                const qint64 edited = qint64(editDuration * mediaScale / movieScale);
                if (edited > 0 && edited < samples)
                    samples = edited;
            }
        }
        return {samples, int(mediaScale)};
    }
    return {};
}

}
