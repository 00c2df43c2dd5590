#pragma once

#include "Mp3FrameScanner.h"
#include "SourceFormat.h"

#include <mutex>

// MP3 support: the length from the Xing/Info/VBRI header, a constant
// bitrate or a count of the frames; the frame twelve frames before a start
// found from the bitrate or from a table of frame positions, and handed to
// the MP3 parser as an index entry, so the decoder starts there.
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

private:
    Mp3SourceFormat(const QString &path, const Mp3FrameScanner::Probe &probe);

    const QString m_path;
    const Mp3FrameScanner::Probe m_probe;
    const QString m_tableKey;
    mutable std::mutex m_mutex;
    // The MP3 parser of the pipeline, set from a streaming thread.
    GstElement *m_parser = nullptr;
    // The count still being made when the load ended.
    QString m_pendingCountKey;
};
