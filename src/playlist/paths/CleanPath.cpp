/*
 * Collapses doubled "/" in a path in one pass over a buffer the size of the input, which the
 * result can never exceed.
 */
#include "paths/CleanPath.h"

QString CleanPath(const QString &path)
{
    // Most paths need nothing; returning the shared string saves a copy per file.
    if (!path.contains(QLatin1String("//")))
        return path;

    const qsizetype size = path.size();
    QString out(size, Qt::Uninitialized);
    const QChar *in = path.constData();
    QChar *o = out.data();
    qsizetype i = 0;
    // For "///a//b", the leading run gives one "/", then "a" is copied, then of "//" one is copied
    // and one skipped, giving "/a/b".
    if (in[0] == QLatin1Char('/')) {
        while (i < size && in[i] == QLatin1Char('/'))
            ++i;
        *o++ = QLatin1Char('/');
    }
    for (; i < size; ++i) {
        *o++ = in[i];
        if (in[i] == QLatin1Char('/') && i + 1 < size && in[i + 1] == QLatin1Char('/'))
            ++i;
    }
    // Skipped characters leave the buffer's tail unwritten; truncating to what was written removes
    // it.
    out.truncate(o - out.constData());
    return out;
}
