#pragma once

#include <QByteArrayView>
#include <QString>

// A path as the listening store knows it between runs: the 64-bit XXH3 of
// its UTF-8 bytes. XXH3's output is fixed for every input and release, so a hash
// kept by one version or machine names the same path in the next (Qt's
// qHash is seeded per process and may change between versions).
quint64 pathHash(QByteArrayView utf8);
quint64 pathHash(const QString &path);
