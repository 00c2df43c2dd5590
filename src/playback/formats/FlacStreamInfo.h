#pragma once

#include "formats/ExactLength.h"

class QIODevice;

// A native FLAC file's length from its STREAMINFO block: the total count of
// samples and the sample rate (behind any ID3v2 tag).
namespace FlacStreamInfo {
ExactLength probe(QIODevice &file);
}
