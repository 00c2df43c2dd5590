#include "TagReader.h"

#include "Id3Tags.h"

#include <QTimer>

void TagReader::read(const QString &path)
{
    // The player has just read the file's start, so this finds it in the
    // page cache; only the small text frames are read.
    QTimer::singleShot(0, this, [this, path] { emit tagsRead(path, Id3Tags::read(path)); });
}
