#pragma once

#include <QFile>
#include <QString>

// Makes a small file at path and returns the path.
inline QString touchFile(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
    return path;
}
