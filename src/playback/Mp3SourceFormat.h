#pragma once

#include "FrameTableCache.h"
#include "Mp3FrameScanner.h"
#include "SourceFormat.h"

#include <atomic>
#include <mutex>

// MP3 support: the length from the Xing/Info/VBRI header, a constant
// bitrate or a count of the frames; the frame twelve frames before a start
// found from the bitrate or from a table of frame positions, and handed to
// the MP3 parser as an index entry, so the decoder starts there.
//
// A long file whose frames are not counted yet starts at once all the same:
// its length is estimated from frames read all over it, and the start is
// placed by the header's table (Xing/VBRI) or that estimate, while the count
// runs on the table cache's worker; the count then tells the exact length
// and how far the start lay from where it was meant to be.
class Mp3SourceFormat : public SourceFormat
{
public:
    // None when the file is no MP3.
    static std::unique_ptr<SourceFormat> forFile(const QString &path);

    ~Mp3SourceFormat() override;

    void elementAdded(GstElement *element) override;
    double seconds(double reported) override;
    double laterSeconds() const override;
    bool prepareSeek(double start) override;
    double startCorrection() const override;

private:
    Mp3SourceFormat(const QString &path, const Mp3FrameScanner::Probe &probe);

    // The table made now or kept on disk, or none yet.
    FrameTableCache::Table readyTable() const;
    bool addEntry(qint64 offset, qint64 streamBase, qint64 frame);
    bool placeFromEstimate(qint64 leadFrame);

    // What the count tells of an estimated start, shared with the cache's
    // worker, which may tell it after this format is gone.
    struct Placement
    {
        std::atomic<double> correction{0.0};
        std::atomic<double> exactSeconds{0.0};
    };

    const QString m_path;
    Mp3FrameScanner::Probe m_probe;
    const QString m_tableKey;
    const std::shared_ptr<Placement> m_placement = std::make_shared<Placement>();
    mutable std::mutex m_mutex;
    // The MP3 parser of the pipeline, set from a streaming thread.
    GstElement *m_parser = nullptr;
};
