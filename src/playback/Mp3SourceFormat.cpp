#include "Mp3SourceFormat.h"

#include "FrameTableFiles.h"

#include <QFileInfo>
#include <cstring>
#include <gst/base/gstbaseparse.h>
#include <gst/gst.h>

namespace {

// Frames decoded before the target and thrown away: the bit reservoir lets a
// frame borrow up to 511 bytes from the frames before it, and the decoder's
// overlap needs the frame before the target; twelve cover both at any bitrate.
constexpr qint64 LeadInFrames = 12;
// A file without a frame table up to this size is walked at once (about a
// millisecond warm); a larger one on the table cache's worker, while the
// first start is placed from an estimate.
constexpr qint64 CountAtOnceBytes = 4 * 1024 * 1024;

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

FrameTableCache::Table Mp3SourceFormat::readyTable() const
{
    FrameTableCache &cache = FrameTableCache::instance();
    if (FrameTableCache::Table known = cache.find(m_tableKey))
        return known;
    // A long file walked in an earlier run: its table is a small local file.
    if (std::shared_ptr<const Mp3FrameScanner::FrameTable> kept = FrameTableFiles::read(m_tableKey)) {
        cache.keep(m_tableKey, kept);
        return kept;
    }
    if (QFileInfo(m_path).size() <= CountAtOnceBytes)
        return cache.make(m_tableKey, m_path);
    return nullptr;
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
        if (!m_probe.constantBitrate && !readyTable())
            cache.request(m_tableKey, m_path);
        return m_probe.counts.hasFrameCountHeader && reported > 0.0 ? reported : m_probe.counts.seconds();
    }
    if (const FrameTableCache::Table table = readyTable())
        return table->counts.isMp3 ? table->counts.seconds() : reported;
    // Until the count arrives the start is drawn over an estimate from
    // frames all over the file (GStreamer's, like the first frame's bitrate,
    // may be half or twice the length).
    cache.request(m_tableKey, m_path);
    Mp3FrameScanner::sampleAcross(m_path, m_probe);
    const std::weak_ptr<Placement> placement = m_placement;
    const std::function<void()> changed = onChange();
    cache.whenStored(m_tableKey, [placement, changed](const FrameTableCache::Table &table) {
        const std::shared_ptr<Placement> p = placement.lock();
        if (!p || !table || !table->counts.isMp3)
            return;
        p->exactSeconds.store(table->counts.seconds());
        if (changed)
            changed();
    });
    return m_probe.estimatedSeconds > 0.0 ? m_probe.estimatedSeconds : reported;
}

double Mp3SourceFormat::laterSeconds() const
{
    return m_placement->exactSeconds.load();
}

double Mp3SourceFormat::startCorrection() const
{
    return m_placement->correction.load();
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
    if (m_probe.constantBitrate) {
        const qint64 offset = Mp3FrameScanner::frameOffset(m_path, m_probe, leadFrame);
        return offset >= m_probe.streamBase && addEntry(offset, m_probe.streamBase, leadFrame);
    }
    const FrameTableCache::Table table = FrameTableCache::instance().find(m_tableKey);
    if (!table)
        return placeFromEstimate(leadFrame);
    if (table->counts.sampleRate != counts.sampleRate || table->counts.samplesPerFrame != counts.samplesPerFrame)
        return false;
    const qint64 offset = Mp3FrameScanner::frameOffset(m_path, *table, leadFrame);
    return offset >= table->streamBase && addEntry(offset, table->streamBase, leadFrame);
}

bool Mp3SourceFormat::placeFromEstimate(qint64 leadFrame)
{
    // A Xing header without its table: estimated as a file without one.
    if (m_probe.map.empty())
        Mp3FrameScanner::sampleAcross(m_path, m_probe);
    const qint64 estimated = Mp3FrameScanner::estimatedOffset(m_probe, double(leadFrame));
    if (estimated < 0)
        return false;
    const qint64 offset = Mp3FrameScanner::frameNear(m_path, m_probe, estimated);
    if (offset < m_probe.streamBase || !addEntry(offset, m_probe.streamBase, leadFrame))
        return false;
    // Once the frames are counted, the frame the decoder began on is known.
    FrameTableCache &cache = FrameTableCache::instance();
    cache.request(m_tableKey, m_path);
    const std::weak_ptr<Placement> placement = m_placement;
    const std::function<void()> changed = onChange();
    const QString path = m_path;
    const double frameSeconds = double(m_probe.counts.samplesPerFrame) / m_probe.counts.sampleRate;
    cache.whenStored(m_tableKey, [=](const FrameTableCache::Table &table) {
        const std::shared_ptr<Placement> p = placement.lock();
        if (!p || !table || !table->counts.isMp3)
            return;
        const qint64 real = Mp3FrameScanner::frameIndexAt(path, *table, offset);
        if (real < 0)
            return;
        p->correction.store(double(real - leadFrame) * frameSeconds);
        if (changed)
            changed();
    });
    return true;
}

bool Mp3SourceFormat::addEntry(qint64 offset, qint64 streamBase, qint64 frame)
{
    const Mp3FrameScanner::Result &counts = m_probe.counts;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_parser)
        return false;
    // The parser's own timestamps are the frame count times the frame's
    // length, so the entry's time is the frame's start (exact when the
    // frame's place came from the bitrate or the table).
    const GstClockTime time = gst_util_uint64_scale(guint64(frame) * guint64(counts.samplesPerFrame), GST_SECOND,
                                                    guint64(counts.sampleRate));
    return gst_base_parse_add_index_entry(GST_BASE_PARSE(m_parser), guint64(offset - streamBase), time, TRUE, TRUE);
}
