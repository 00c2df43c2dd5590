#include "paths/FileUrl.h"

#include <QUrl>

QString LocalPathOfFileUrl(const QString &url)
{
    QUrl parsed(url);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return QString();
    if (parsed.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        parsed.setHost(QString());
    // Another host's file is not ours to open.
    if (!parsed.host().isEmpty())
        return QString();
    return parsed.toLocalFile();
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
