#pragma once

#include <QString>

// Why a new version of the file at path, about bytes long, cannot be written
// the way the settings are saved (a new file beside it, then renamed over it):
// "the file ... is read-only", "the folder ... is read-only", "the disk that
// holds ... is full", and the like. Empty when nothing stands in the way.
// Changes nothing on disk.
QString whyNotWritable(const QString &path, qint64 bytes);
