#include "Mp3SourceFormat.h"

#include "FrameTableCache.h"

#include <QFileInfo>
#include <cstring>
#include <gst/base/gstbaseparse.h>
#include <gst/gst.h>

namespace {

// Frames decoded before the target and thrown away: the bit reservoir lets a
// frame borrow up to 511 bytes from the frames before it, and the decoder's
// overlap needs the frame before the target; twelve cover both at any bitrate.
constexpr qint64 LeadInFrames = 12;
// A file without a frame count up to this size is counted at once (about a
// millisecond warm); a larger one on the table cache's worker.
constexpr qint64 CountAtOnceBytes = 4 * 1024 * 1024;
// The count of an hour-long file takes about 15 ms warm, and a table kept on
// disk is read back at once; past this the start is drawn over an estimate.
constexpr int CountWaitMs = 2000;
// As long as a seek may take; past it the start is left to GStreamer's walk.
constexpr int TableWaitMs = 1000;

}

std::unique_ptr<SourceFormat> Mp3SourceFormat::forFile(const QString &path)
{
    const Mp3FrameScanner::Probe probe = Mp3FrameScanner::probeFile(path);
    if (!probe.counts.isMp3)
        return nullptr;
    return std::unique_ptr<SourceFormat>(new Mp3SourceFormat(path, probe));
}

Mp3SourceFormat::Mp3SourceFormat(const QString &path, const Mp3FrameScanner::Probe &probe)
    : m_path(path)
    , m_probe(probe)
    , m_tableKey(FrameTableCache::keyFor(path))
{
}

Mp3SourceFormat::~Mp3SourceFormat()
{
    if (m_parser)
        gst_object_unref(m_parser);
}

void Mp3SourceFormat::elementAdded(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "mpegaudioparse") != 0 || !GST_IS_BASE_PARSE(element))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_parser)
        gst_object_unref(m_parser);
    m_parser = GST_ELEMENT(gst_object_ref(element));
}

double Mp3SourceFormat::seconds(double reported)
{
    FrameTableCache &cache = FrameTableCache::instance();
    // The header's count or a constant bitrate gives the length from a few
    // reads at the start and the end; only other MP3s need all their frames
    // counted, which a table of their frame positions does on the way.
    if (m_probe.lengthKnown) {
        // Where the frames lie follows from the bitrate alone, or needs them
        // walked once.
        if (!m_probe.constantBitrate)
            cache.request(m_tableKey, m_path);
        return m_probe.counts.hasFrameCountHeader && reported > 0.0 ? reported : m_probe.counts.seconds();
    }
    FrameTableCache::Table table = cache.find(m_tableKey);
    if (!table && QFileInfo(m_path).size() <= CountAtOnceBytes)
        table = cache.make(m_tableKey, m_path);
    if (!table) {
        // The worker reads a table kept on disk before it walks the file.
        cache.request(m_tableKey, m_path);
        table = cache.waitFor(m_tableKey, CountWaitMs);
    }
    if (table)
        return table->counts.isMp3 ? table->counts.seconds() : reported;
    // Until the count arrives the start is drawn over an estimate from the
    // size and the bitrate of the first frames.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingCountKey = m_tableKey;
    return reported > 0.0 ? reported : m_probe.estimatedSeconds;
}

double Mp3SourceFormat::laterSeconds() const
{
    QString key;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        key = m_pendingCountKey;
    }
    if (key.isEmpty())
        return 0.0;
    const FrameTableCache::Table table = FrameTableCache::instance().find(key);
    return table && table->counts.isMp3 ? table->counts.seconds() : 0.0;
}

bool Mp3SourceFormat::prepareSeek(double start)
{
    const Mp3FrameScanner::Result &counts = m_probe.counts;
    if (counts.sampleRate <= 0 || counts.samplesPerFrame <= 0 || !(start > 0.0))
        return false;
    const qint64 targetFrame = std::llround(start * counts.sampleRate) / counts.samplesPerFrame;
    const qint64 leadFrame = targetFrame - LeadInFrames;
    if (leadFrame <= 0)
        return false; // the parser is there at once
    qint64 offset = -1;
    qint64 streamBase = m_probe.streamBase;
    if (m_probe.constantBitrate)
        offset = Mp3FrameScanner::frameOffset(m_path, m_probe, leadFrame);
    if (offset < 0) {
        // A table still being made is waited for: the worker walks only the
        // frame headers, several times faster than the walk GStreamer's
        // accurate seek would make through the same frames.
        const FrameTableCache::Table table = FrameTableCache::instance().waitFor(m_tableKey, TableWaitMs);
        if (!table || table->counts.sampleRate != counts.sampleRate
            || table->counts.samplesPerFrame != counts.samplesPerFrame)
            return false;
        offset = Mp3FrameScanner::frameOffset(m_path, *table, leadFrame);
        streamBase = table->streamBase;
    }
    if (offset < streamBase)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_parser)
        return false;
    // The parser's own timestamps are the frame count times the frame's
    // length, so the entry's time is the lead frame's exact start.
    const GstClockTime time = gst_util_uint64_scale(guint64(leadFrame) * guint64(counts.samplesPerFrame), GST_SECOND,
                                                    guint64(counts.sampleRate));
    return gst_base_parse_add_index_entry(GST_BASE_PARSE(m_parser), guint64(offset - streamBase), time, TRUE, TRUE);
}
