#pragma once

#include "TrackMetadata.h"

#include <QObject>

// Reads a file's title, artist and album once control is back in the event
// loop, so a section start never waits for it.
class TagReader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // tagsRead follows, with empty tags when the file has none or cannot be read.
    void read(const QString &path);

signals:
    void tagsRead(const QString &path, const TrackTags &tags);
};
