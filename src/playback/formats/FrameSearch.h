#pragma once

#include "formats/FileWindow.h"
#include "formats/FramePlace.h"

// What the search needs to know of a format whose frames carry the number of
// their first sample (FLAC, WavPack): the frames can be told apart in the
// bytes, and each one found can be checked by the one that follows it.
class FrameReader
{
public:
    virtual ~FrameReader() = default;
    // The first frame that begins at or after offset and before limit and is
    // followed by the frame it should be; not found when there is none.
    virtual FramePlace firstFrom(FileWindow &file, qint64 offset, qint64 limit) const = 0;
    // The frame after the one at place; not found at the end or where the
    // bytes do not follow on.
    virtual FramePlace next(FileWindow &file, const FramePlace &place) const = 0;
};

namespace FrameSearch {

// The frame holding sample target, between two frames known to lie before and
// after it (lower may hold it; upper, past the last frame, may be the end of
// the audio with the total sample count): guesses by the bytes per sample
// between them until fewer than walkSamples remain, then walks frame by frame.
FramePlace frameHolding(FileWindow &file, const FrameReader &reader, FramePlace lower, FramePlace upper, qint64 target,
                        qint64 walkSamples);

}
