#include "playlist/paths/CleanPath.h"

QString CleanPath(const QString &path)
{
    // Most paths need nothing; returning the shared string saves a copy per file.
    if (!path.contains(QLatin1String("//")))
        return path;

    const qsizetype size = path.size();
    QString out;
    out.reserve(size);
    qsizetype i = 0;
    if (path.startsWith(QLatin1Char('/'))) {
        while (i < size && path.at(i) == QLatin1Char('/'))
            ++i;
        out.append(QLatin1Char('/'));
    }
    for (; i < size; ++i) {
        const QChar c = path.at(i);
        out.append(c);
        if (c == QLatin1Char('/') && i + 1 < size && path.at(i + 1) == QLatin1Char('/'))
            ++i;
    }
    return out;
}
