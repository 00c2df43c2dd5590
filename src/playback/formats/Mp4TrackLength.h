#pragma once

#include "formats/ExactLength.h"

class QIODevice;

// An MP4 (.m4a) file's audio length from its first sound track: the track
// header's media duration at the media's own time scale (its sample rate),
// less the encoder's priming samples that the edit list skips, and no longer
// than the edit's duration.
namespace Mp4TrackLength {
ExactLength probe(QIODevice &file);
}
