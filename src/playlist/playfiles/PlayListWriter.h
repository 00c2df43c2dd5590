#pragma once

#include <QString>
#include <QStringList>

// What writing a list gave: the reason it failed (empty when it worked)
// and the entries that no line can hold.
struct PlayListWrite
{
    QString failure;
    QStringList skipped;
};

// Writes the paths as an M3U8 play list: UTF-8, "#EXTM3U" first, one path a
// line, LF line ends; a path with a blank at either end as a file URL. A path
// holding a line end cannot stand on one line and is skipped. The file is
// replaced whole or not at all.
PlayListWrite WriteM3u8(const QString &listPath, const QStringList &paths);

// A path's line in an M3U8 (with its line feed); empty for a path no line can
// hold (one with a line break in it).
QByteArray M3u8Line(const QString &path);
