/*
 * Puts Fusion's group-box frame picture into QPixmapCache under the key QPixmap::load would look
 * up, reading it as PNG only. Nothing happens if the resource is absent or the entry is already
 * cached.
 */
#include "StylePictures.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>

namespace {

const QLatin1String FusionGroupBoxFrame(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");

// The cache key's number fields: each byte in memory order, low digit first.
template <typename T>
QString hexDigits(T value)
{
    static const char digits[] = "0123456789abcdef";
    QString text;
    // Bytes are taken in memory order with the low nibble first; on a little-endian machine, uint
    // 0x12 gives "21000000".
    const auto *byte = reinterpret_cast<const unsigned char *>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        text += QLatin1Char(digits[byte[i] & 0xf]);
        text += QLatin1Char(digits[byte[i] >> 4]);
    }
    return text;
}

// The key QPixmap::load files a picture under (name, time, size, pixmap type).
QString loadKey(const QFileInfo &info)
{
    return QStringLiteral("qt_pixmap") + info.absoluteFilePath()
        + hexDigits(uint(info.lastModified().toSecsSinceEpoch())) + hexDigits(quint64(info.size())) + hexDigits(0u);
}

}

void primeStylePictures()
{
    const QFileInfo info(FusionGroupBoxFrame);
    if (!info.exists())
        return;
    const QString key = loadKey(info);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return;
    QImageReader reader(info.filePath(), "png");
    // Without format detection the reader asks no plugin but PNG's.
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    // A failed read leaves the cache alone, and the style then loads the picture itself.
    if (!picture.isNull())
        QPixmapCache::insert(key, QPixmap::fromImage(picture));
}
