#pragma once

#include "formats/ExactLength.h"

#include <QString>

// The exact length of a file of one of the formats other than MP3 (FLAC,
// Ogg Vorbis, Opus and FLAC, MP4/M4A, WAV, AIFF, WavPack), told by the
// file's first bytes, not its name. Unknown for MP3 (Mp3FrameScanner counts
// those), for other files and for files that cannot be read.
namespace AudioFileLength {
ExactLength probeFile(const QString &path);
}
