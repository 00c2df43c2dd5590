#pragma once

#include "SourceFormat.h"
#include "formats/ExactLength.h"
#include "formats/FramePlace.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// The formats beside MP3: their containers state the length exactly (FLAC's
// STREAMINFO, Ogg's last granule, MP4's track header, WAV and AIFF headers),
// where GStreamer's figure may be an estimate. Their readers find a start
// on their own; Opus and AAC decoders need to have decoded a little before
// it (Opus asks for 80 ms, AAC overlaps each frame with the one before).
// FLAC and WavPack frames carry the number of their first sample: the frame
// holding a start is found from a few reads and handed to the format's
// parser as an index entry, so the decoder starts there instead of at the
// parser's seek point before it (FLAC's seek table has one every 10 s, and
// GStreamer's WavPack parser none).
class StatedLengthFormat : public SourceFormat
{
public:
    // None when the file states no length.
    static std::unique_ptr<SourceFormat> forFile(const QString &path);
    ~StatedLengthFormat() override;

    void elementAdded(GstElement *element) override;
    double seconds(double) override { return m_length.seconds(); }
    double laterSeconds() const override { return 0.0; }
    bool prepareSeek(double start) override;
    double prerollSeconds() const override { return m_preroll.load(); }

private:
    using FrameFinder = std::function<FramePlace(qint64 sample)>;

    StatedLengthFormat(const ExactLength &length, FrameFinder finder, const char *parserName)
        : m_length(length)
        , m_finder(std::move(finder))
        , m_parserName(parserName)
    {
    }

    const ExactLength m_length;
    // Where the frame holding a sample lies; empty for the other formats.
    const FrameFinder m_finder;
    const char *const m_parserName;
    // Set from a streaming thread once the decoder is known.
    std::atomic<double> m_preroll{0.0};
    std::mutex m_mutex;
    // The format's parser, set from a streaming thread.
    GstElement *m_parser = nullptr;
};
