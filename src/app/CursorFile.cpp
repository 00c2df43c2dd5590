/*
 * Turns a .cur or .ico file into a QCursor. It reads the whole file, takes a cursor's hot spot
 * from its first directory entry, then rewrites the header as an icon's so Qt's ico reader decodes
 * the picture.
 */
#include "CursorFile.h"

#include "trap/TrapError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace {

constexpr int DirectoryHeaderSize = 6;
constexpr int EntrySize = 16;

}

QCursor loadCursorFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TrapError(TrapErrors::FileNotFound);
    QByteArray data = f.readAll();
    // Below 6 + 16 = 22 bytes there is no first directory entry to read the hot spot from.
    if (data.size() < DirectoryHeaderSize + EntrySize)
        throw TrapError(TrapErrors::InvalidPropertyValue);

    auto *bytes = reinterpret_cast<uchar *>(data.data());
    const quint16 type = qFromLittleEndian<quint16>(bytes + 2);
    int hotX = 0;
    int hotY = 0;
    // In the header's type field, 2 is a cursor and 1 an icon; an icon keeps the hot spot at 0,0,
    // the picture's top-left corner.
    if (type == 2) {
        hotX = qFromLittleEndian<quint16>(bytes + DirectoryHeaderSize + 4);
        hotY = qFromLittleEndian<quint16>(bytes + DirectoryHeaderSize + 6);
        // Present it to the reader as an icon: same layout, the two fields
        // that held the hot spot hold planes and bit depth there.
        qToLittleEndian<quint16>(1, bytes + 2);
        qToLittleEndian<quint16>(1, bytes + DirectoryHeaderSize + 4);
        qToLittleEndian<quint16>(0, bytes + DirectoryHeaderSize + 6);
    } else if (type != 1) {
        throw TrapError(TrapErrors::InvalidPropertyValue);
    }

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw TrapError(TrapErrors::InvalidPropertyValue);
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
