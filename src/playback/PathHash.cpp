/*
 * Hashes a path's UTF-8 bytes with XXH3; QString paths are converted first.
 */
#include "PathHash.h"

#include <xxhash.h>

quint64 pathHash(QByteArrayView utf8)
{
    return XXH3_64bits(utf8.data(), size_t(utf8.size()));
}

quint64 pathHash(const QString &path)
{
    return pathHash(QByteArrayView(path.toUtf8()));
}
