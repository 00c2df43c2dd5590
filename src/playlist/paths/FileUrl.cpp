#include "paths/FileUrl.h"

#include <QUrl>

QByteArray localPathOfFileUrl(const QByteArray &url)
{
    QUrl parsed = QUrl::fromEncoded(url);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return QByteArray();
    if (parsed.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        parsed.setHost(QString());
    // Another host's file is not ours to open.
    if (!parsed.host().isEmpty())
        return QByteArray();
    // Decoded by hand: QUrl would turn bytes that are no UTF-8 into U+FFFD.
    return QByteArray::fromPercentEncoding(parsed.path(QUrl::FullyEncoded).toLatin1());
}

QString LocalPathOfFileUrl(const QString &url)
{
    return QString::fromUtf8(localPathOfFileUrl(QUrl(url).toEncoded()));
}

bool LooksLikeUrl(const QString &text)
{
    // scheme = letter *( letter / digit / "+" / "-" / "." ), then "://".
    if (text.isEmpty() || !(text.at(0).isLetter() && text.at(0).unicode() < 128))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == ':')
            return text.mid(i, 3) == QLatin1String("://");
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '+' || c == '-' || c == '.';
        if (!schemeChar)
            return false;
    }
    return false;
}
