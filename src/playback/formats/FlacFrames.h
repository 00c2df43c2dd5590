#pragma once

#include "formats/FramePlace.h"

#include <QIODevice>
#include <memory>
#include <vector>

// Where the frame holding a sample lies in a native FLAC file: from the
// points of its seek table around the sample, then from the frame headers
// (each holds the number of its first sample and a checksum of its own).
class FlacFrames
{
public:
    // None for a file that is no native FLAC at its start (a tag in front
    // moves the offsets the parser sees, so it is left to GStreamer).
    static std::unique_ptr<FlacFrames> probe(QIODevice &file);

    // The frame holding sample; not found when the bytes around it show none.
    FramePlace frameHolding(QIODevice &file, qint64 sample) const;

    qint64 firstFrame() const { return m_firstFrame; }
    int sampleRate() const { return m_stream.rate; }

    struct Stream
    {
        int minBlock = 0;
        int maxBlock = 0;
        int minFrameBytes = 0;
        int maxFrameBytes = 0;
        int rate = 0;
        int channels = 0;
        int bitsPerSample = 0;
        qint64 samples = 0;
        // Frames numbered by their first sample, not by their count.
        bool variable = false;
    };

private:
    FlacFrames() = default;

    Stream m_stream;
    qint64 m_firstFrame = 0;
    // Seek points with a place (placeholders left out), in order.
    std::vector<FramePlace> m_points;
};
