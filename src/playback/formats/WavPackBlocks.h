#pragma once

#include "formats/FramePlace.h"

#include <QIODevice>
#include <memory>

// Where the block holding a sample lies in a WavPack file: each block's
// header holds the number of its first sample and its own length, so blocks
// found by a guess from the bytes per sample are checked by the one that
// follows and then walked to the one wanted.
class WavPackBlocks
{
public:
    // None for a file that is no WavPack at its start (a tag in front moves
    // the offsets the parser sees, so it is left to GStreamer).
    static std::unique_ptr<WavPackBlocks> probe(QIODevice &file);

    // The first block of the set holding sample; not found when the bytes
    // around it show none.
    FramePlace blockHolding(QIODevice &file, qint64 sample) const;

    int sampleRate() const { return m_rate; }

private:
    WavPackBlocks() = default;

    qint64 m_samples = 0;
    int m_rate = 0;
};
