/*
 * Decodes play-list bytes by their byte-order mark, falls back from UTF-8 to Latin-1 where that is
 * allowed, then rejects text that holds control characters.
 */
#include "playfiles/PlayListText.h"

#include <QStringDecoder>

namespace {

bool isText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only tab, CR and LF are allowed below 32; NUL, the other low codes and DEL make the text
        // count as binary.
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
            return false;
    }
    return true;
}

std::optional<QString> decoded(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    // The decoder drops a leading byte-order mark itself.
    QStringDecoder decode(encoding, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

}

std::optional<QString> PlayListText(const QByteArray &bytes, bool utf8Only)
{
    std::optional<QString> text;
    if (bytes.startsWith("\xFF\xFE"))
        text = decoded(bytes, QStringConverter::Utf16LE);
    else if (bytes.startsWith("\xFE\xFF"))
        text = decoded(bytes, QStringConverter::Utf16BE);
    else
        text = decoded(bytes, QStringConverter::Utf8);
    // UTF-16 that fails to decode is not retried as Latin-1, and neither is an M3U8: both count as
    // no text.
    if (!text && !utf8Only && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        text = QString::fromLatin1(bytes);
    if (!text || !isText(*text))
        return std::nullopt;
    return text;
}
