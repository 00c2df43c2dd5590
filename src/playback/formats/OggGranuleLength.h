#pragma once

#include "formats/ExactLength.h"

class QIODevice;

// An Ogg Vorbis, Opus or FLAC stream's length from the granule position of
// its last page: Vorbis and FLAC count samples from the start; Opus counts
// at 48 kHz and its first pre-skip samples are not heard. Only files of one
// logical stream from start to end (no chains, nothing multiplexed).
namespace OggGranuleLength {
ExactLength probe(QIODevice &file);
}
