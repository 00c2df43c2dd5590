#pragma once

#include "TrackMetadata.h"

#include <QByteArray>
#include <QString>

// Title, artist and album from an MP3's ID3 tags: version 2.2, 2.3 or 2.4 at
// the start of the file, else version 1 at its end. Only the frames wanted
// are read; pictures and other large frames are skipped over.
namespace Id3Tags {

TrackTags read(const QString &path);

// The same, from a file's bytes (tests build tags by hand).
TrackTags fromBytes(const QByteArray &bytes);

}
