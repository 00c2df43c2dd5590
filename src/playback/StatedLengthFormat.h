#pragma once

#include "SourceFormat.h"
#include "formats/ExactLength.h"

#include <atomic>

// The formats beside MP3: their containers state the length exactly (FLAC's
// STREAMINFO, Ogg's last granule, MP4's track header, WAV and AIFF headers),
// where GStreamer's figure may be an estimate. Their readers find a start
// on their own; Opus and AAC decoders need to have decoded a little before
// it (Opus asks for 80 ms, AAC overlaps each frame with the one before).
class StatedLengthFormat : public SourceFormat
{
public:
    // None when the file states no length.
    static std::unique_ptr<SourceFormat> forFile(const QString &path);

    void elementAdded(GstElement *element) override;
    double seconds(double) override { return m_length.seconds(); }
    double laterSeconds() const override { return 0.0; }
    bool prepareSeek(double) override { return false; }
    double prerollSeconds() const override { return m_preroll.load(); }

private:
    explicit StatedLengthFormat(const ExactLength &length)
        : m_length(length)
    {
    }

    const ExactLength m_length;
    // Set from a streaming thread once the decoder is known.
    std::atomic<double> m_preroll{0.0};
};
