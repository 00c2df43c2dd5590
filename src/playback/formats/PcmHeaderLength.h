#pragma once

#include "formats/ExactLength.h"

class QIODevice;

// The length of uncompressed audio from its header: WAV (RIFF WAVE, PCM or
// float) from the data chunk's size and the block size, AIFF and AIFF-C
// from the sample-frame count of the COMM chunk. A data chunk that claims
// more than the file holds counts only the whole frames present.
namespace PcmHeaderLength {
ExactLength probe(QIODevice &file);
}
