#pragma once

#include "SourceFormat.h"
#include "formats/ExactLength.h"

// The formats beside MP3: their containers state the length exactly (FLAC's
// STREAMINFO, Ogg's last granule, MP4's track header, WAV and AIFF headers),
// where GStreamer's figure may be an estimate. Their readers find a start
// well enough on their own.
class StatedLengthFormat : public SourceFormat
{
public:
    // None when the file states no length.
    static std::unique_ptr<SourceFormat> forFile(const QString &path);

    void elementAdded(GstElement *) override {}
    double seconds(double) override { return m_length.seconds(); }
    double laterSeconds() const override { return 0.0; }
    bool prepareSeek(double) override { return false; }

private:
    explicit StatedLengthFormat(const ExactLength &length)
        : m_length(length)
    {
    }

    const ExactLength m_length;
};
