#pragma once

#include "formats/ExactLength.h"

class QIODevice;

// A WavPack file's length from its first block header: the total sample
// count and the rate its flags name (behind any ID3v2 tag).
namespace WavPackLength {
ExactLength probe(QIODevice &file);
}
