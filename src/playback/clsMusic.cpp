#include "clsMusic.h"

#include "FrameTableCache.h"
#include "Mp3FrameScanner.h"
#include "formats/AudioFileLength.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <gst/base/gstbaseparse.h>
#include <gst/gst.h>

namespace {

// playbin's GstPlayFlags: decode and play audio only, with its own volume.
constexpr guint PlayFlagAudio = 1u << 1;
constexpr guint PlayFlagSoftVolume = 1u << 4;

// A local file prerolls in tens of milliseconds; one that takes longer than
// this counts as not rendered rather than freezing the window.
constexpr GstClockTime PrerollTimeout = 3 * GST_SECOND;
// A seek in a loaded local file prerolls in milliseconds.
constexpr GstClockTime SeekTimeout = 1 * GST_SECOND;

void ensureGstreamer()
{
    if (!gst_is_initialized())
        gst_init_check(nullptr, nullptr, nullptr);
}

GstElement *makeAudioSink(const QString &description)
{
    ensureGstreamer();
    if (description.trimmed().isEmpty())
        return gst_element_factory_make("autoaudiosink", nullptr);
    GError *error = nullptr;
    GstElement *sink = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (error)
        g_error_free(error);
    // An output chosen on purpose that cannot be built stays silent rather
    // than falling back to the speakers.
    return sink ? sink : gst_element_factory_make("fakesink", nullptr);
}

// Frames decoded before the target and thrown away: the bit reservoir lets a
// frame borrow up to 511 bytes from the frames before it, and the decoder's
// overlap needs the frame before the target; twelve cover both at any bitrate.
constexpr qint64 LeadInFrames = 12;
// A file without a frame count up to this size is counted at once (about a
// millisecond warm); a larger one on the worker.
constexpr qint64 CountAtOnceBytes = 4 * 1024 * 1024;
// As long as a seek may take; past it the start is left to GStreamer's walk.
constexpr int TableWaitMs = 1000;

gint64 toNanoseconds(double seconds)
{
    return gint64(std::llround(seconds * double(GST_SECOND)));
}

}

clsMusic::clsMusic()
    : clsMusic(qEnvironmentVariable("TESSALOOP_AUDIO_SINK"))
{
}

clsMusic::clsMusic(const QString &audioSinkDescription)
{
    build(makeAudioSink(audioSinkDescription));
}

clsMusic::clsMusic(GstElement *audioSink)
{
    build(audioSink);
}

clsMusic::~clsMusic()
{
    if (!m_playbin)
        return;
    GstBus *bus = gst_element_get_bus(m_playbin);
    if (m_busWatch)
        gst_bus_remove_watch(bus);
    gst_object_unref(bus);
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    if (GstElement *parser = takeParser())
        gst_object_unref(parser);
    gst_object_unref(m_playbin);
}

void clsMusic::build(GstElement *audioSink)
{
    ensureGstreamer();
    if (audioSink)
        gst_object_ref_sink(audioSink);
    m_playbin = gst_element_factory_make("playbin", nullptr);
    if (!m_playbin) {
        if (audioSink)
            gst_object_unref(audioSink);
        return;
    }
    g_object_set(m_playbin, "flags", PlayFlagAudio | PlayFlagSoftVolume, nullptr);
    g_signal_connect(m_playbin, "deep-element-added", G_CALLBACK(&clsMusic::onElementAdded), this);
    if (audioSink)
        useOutput(audioSink);
    GstBus *bus = gst_element_get_bus(m_playbin);
    m_busWatch = gst_bus_add_watch(bus, reinterpret_cast<GstBusFunc>(&clsMusic::onBusMessageThunk), this);
    gst_object_unref(bus);
    applyVolume();
    applyBalance();
}

// The balance sits right before the output: playbin's own filter slot lies
// before a queue of about a second, so a change there would be heard late.
void clsMusic::useOutput(GstElement *audioSink)
{
    m_panorama = gst_element_factory_make("audiopanorama", nullptr);
    GstElement *output = audioSink;
    if (m_panorama) {
        // "simple": the far channel is attenuated, as a balance control does.
        g_object_set(m_panorama, "method", 1, nullptr);
        output = gst_bin_new(nullptr);
        gst_bin_add_many(GST_BIN(output), m_panorama, audioSink, nullptr);
        gst_element_link(m_panorama, audioSink);
        GstPad *input = gst_element_get_static_pad(m_panorama, "sink");
        gst_element_add_pad(output, gst_ghost_pad_new("sink", input));
        gst_object_unref(input);
    }
    g_object_set(m_playbin, "audio-sink", output, nullptr);
    gst_object_unref(audioSink);
}

void clsMusic::unload()
{
    // NULL before every new URI: a playbin left in READY after a failed load
    // keeps its old URI and fails every later file.
    if (m_playbin)
        gst_element_set_state(m_playbin, GST_STATE_NULL);
    if (GstElement *parser = takeParser())
        gst_object_unref(parser);
    m_pendingCountKey.clear();
    m_tableKey.clear();
    m_probe = Mp3FrameScanner::Probe();
    m_lastStartDirect = false;
    m_loaded = false;
    m_stopped = false;
    m_ended = false;
    m_hasAudio = false;
    m_hasVideo = false;
    m_width = 0;
    m_height = 0;
    m_duration = 0.0;
    m_pendingStart.reset();
    m_stop.reset();
}

void clsMusic::setFileName(const QString &path)
{
    m_fileName = path;
    unload();
    if (!m_playbin || path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    gchar *uri = gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
    if (!uri)
        return;
    g_object_set(m_playbin, "uri", uri, nullptr);
    g_free(uri);

    if (gst_element_set_state(m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        unload();
        return;
    }
    const GstStateChangeReturn preroll = gst_element_get_state(m_playbin, nullptr, nullptr, PrerollTimeout);
    if (preroll != GST_STATE_CHANGE_SUCCESS && preroll != GST_STATE_CHANGE_NO_PREROLL) {
        unload();
        return;
    }
    readStreams();
    if (!m_hasAudio) {
        const bool video = m_hasVideo;
        const int width = m_width;
        const int height = m_height;
        unload();
        m_hasVideo = video;
        m_width = width;
        m_height = height;
        return;
    }
    readDuration();
    m_loaded = true;
    m_stopped = true; // a new file stands stopped at its start
    applyVolume();
    applyBalance();
    if (m_rate != 1.0)
        m_pendingStart = 0.0; // the rate travels with the first seek
}

void clsMusic::readStreams()
{
    gint audioStreams = 0;
    gint videoStreams = 0;
    g_object_get(m_playbin, "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
    m_hasAudio = audioStreams > 0;
    m_hasVideo = videoStreams > 0;
    if (!m_hasVideo)
        return;
    GstPad *pad = nullptr;
    g_signal_emit_by_name(m_playbin, "get-video-pad", 0, &pad);
    if (!pad)
        return;
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        if (gst_caps_get_size(caps) > 0) {
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(s, "width", &m_width);
            gst_structure_get_int(s, "height", &m_height);
        }
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
}

void clsMusic::readDuration()
{
    gint64 nanoseconds = 0;
    const double reported = gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &nanoseconds) && nanoseconds > 0
        ? double(nanoseconds) / double(GST_SECOND)
        : 0.0;
    // The header's count or a constant bitrate gives the length from a few
    // reads at the start and the end; only other MP3s need all their frames
    // counted, which a table of their frame positions does on the way.
    m_probe = Mp3FrameScanner::probeFile(m_fileName);
    if (!m_probe.counts.isMp3) {
        // The other formats state their length in their headers.
        const ExactLength stated = AudioFileLength::probeFile(m_fileName);
        m_duration = stated.known() ? stated.seconds() : reported;
        return;
    }
    m_tableKey = FrameTableCache::keyFor(m_fileName);
    FrameTableCache &cache = FrameTableCache::instance();
    if (m_probe.lengthKnown) {
        m_duration = m_probe.counts.hasFrameCountHeader && reported > 0.0 ? reported : m_probe.counts.seconds();
        // Where the frames lie follows from the bitrate alone, or needs them
        // walked once.
        if (!m_probe.constantBitrate)
            cache.request(m_tableKey, m_fileName);
        return;
    }
    FrameTableCache::Table table = cache.find(m_tableKey);
    if (!table && QFileInfo(m_fileName).size() <= CountAtOnceBytes)
        table = cache.make(m_tableKey, m_fileName);
    if (table && table->counts.isMp3) {
        m_duration = table->counts.seconds();
        return;
    }
    if (table) {
        m_duration = reported;
        return;
    }
    // Until the count arrives the start is drawn over an estimate from the
    // size and the bitrate of the first frames (GStreamer has none yet).
    m_duration = reported > 0.0 ? reported : m_probe.estimatedSeconds;
    m_pendingCountKey = m_tableKey;
    cache.request(m_tableKey, m_fileName);
}

void clsMusic::refreshDuration() const
{
    if (m_pendingCountKey.isEmpty())
        return;
    const FrameTableCache::Table table = FrameTableCache::instance().find(m_pendingCountKey);
    if (!table)
        return;
    m_pendingCountKey.clear();
    if (table->counts.isMp3)
        m_duration = table->counts.seconds();
}

double clsMusic::duration() const
{
    refreshDuration();
    return m_duration;
}

void clsMusic::onElementAdded(GstElement *, GstElement *, GstElement *element, void *self)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "mpegaudioparse") != 0 || !GST_IS_BASE_PARSE(element))
        return;
    auto *me = static_cast<clsMusic *>(self);
    std::lock_guard<std::mutex> lock(me->m_parserMutex);
    if (me->m_parser)
        gst_object_unref(me->m_parser);
    me->m_parser = GST_ELEMENT(gst_object_ref(element));
}

GstElement *clsMusic::takeParser()
{
    std::lock_guard<std::mutex> lock(m_parserMutex);
    GstElement *parser = m_parser;
    m_parser = nullptr;
    return parser;
}

bool clsMusic::pointParserAt(double start)
{
    const Mp3FrameScanner::Result &counts = m_probe.counts;
    if (!counts.isMp3 || counts.sampleRate <= 0 || counts.samplesPerFrame <= 0 || !(start > 0.0))
        return false;
    const qint64 targetFrame = std::llround(start * counts.sampleRate) / counts.samplesPerFrame;
    const qint64 leadFrame = targetFrame - LeadInFrames;
    if (leadFrame <= 0)
        return false; // the parser is there at once
    qint64 offset = -1;
    qint64 streamBase = m_probe.streamBase;
    if (m_probe.constantBitrate)
        offset = Mp3FrameScanner::frameOffset(m_fileName, m_probe, leadFrame);
    if (offset < 0) {
        // A table still being made is waited for: the worker walks only the
        // frame headers, several times faster than the walk GStreamer's
        // accurate seek would make through the same frames.
        const FrameTableCache::Table table = FrameTableCache::instance().waitFor(m_tableKey, TableWaitMs);
        if (!table || table->counts.sampleRate != counts.sampleRate
            || table->counts.samplesPerFrame != counts.samplesPerFrame)
            return false;
        offset = Mp3FrameScanner::frameOffset(m_fileName, *table, leadFrame);
        streamBase = table->streamBase;
    }
    if (offset < streamBase)
        return false;
    std::lock_guard<std::mutex> lock(m_parserMutex);
    if (!m_parser)
        return false;
    // The parser's own timestamps are the frame count times the frame's
    // length, so the entry's time is the lead frame's exact start.
    const GstClockTime time = gst_util_uint64_scale(guint64(leadFrame) * guint64(counts.samplesPerFrame), GST_SECOND,
                                                    guint64(counts.sampleRate));
    return gst_base_parse_add_index_entry(GST_BASE_PARSE(m_parser), guint64(offset - streamBase), time, TRUE, TRUE);
}

int clsMusic::Width() const
{
    return m_hasVideo ? m_width : 0;
}

int clsMusic::Height() const
{
    return m_hasVideo ? m_height : 0;
}

void clsMusic::Play()
{
    if (m_fileName.isEmpty() || !m_loaded)
        return;
    if (!m_pendingStart && atEndOfFile())
        m_pendingStart = 0.0;
    if (m_pendingStart) {
        const double start = *m_pendingStart;
        m_pendingStart.reset();
        seekTo(start);
    }
    m_stopped = false;
    gst_element_set_state(m_playbin, GST_STATE_PLAYING);
}

void clsMusic::Pause()
{
    if (!m_loaded)
        return;
    m_stopped = false;
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
}

void clsMusic::StopPlaying()
{
    if (!m_loaded)
        return;
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    m_stopped = true;
}

double clsMusic::Position() const
{
    if (!m_loaded)
        return 0.0;
    if (m_pendingStart)
        return *m_pendingStart;
    return queryPosition();
}

void clsMusic::setPosition(double seconds)
{
    if (!m_loaded)
        return;
    double target = seconds;
    if (!(target >= 0.0)) // negative or not a number
        target = 0.0;
    else if (target > duration())
        target = m_duration;
    m_ended = false;
    if (State() == Playing) {
        m_pendingStart.reset();
        seekTo(target);
    } else {
        m_pendingStart = target;
    }
}

void clsMusic::setStopPosition(double seconds)
{
    if (!m_loaded)
        return;
    if (seconds > 0.0 && seconds < duration())
        m_stop = seconds;
    else
        m_stop.reset();
    if (State() == Playing)
        seekTo(queryPosition());
    else if (!m_pendingStart)
        m_pendingStart = queryPosition();
}

int clsMusic::State() const
{
    if (!m_loaded)
        return Stopped;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(m_playbin, &current, &pending, 0) == GST_STATE_CHANGE_FAILURE)
        return Stopped;
    const GstState target = pending != GST_STATE_VOID_PENDING ? pending : current;
    if (target == GST_STATE_PLAYING)
        return Playing;
    if (target == GST_STATE_PAUSED)
        return m_stopped ? Stopped : Paused;
    return Stopped;
}

void clsMusic::setSpeed(double rate)
{
    m_rate = rate >= 0.1 ? rate : 0.1;
    if (!m_loaded)
        return;
    if (State() == Playing)
        seekTo(queryPosition());
    else if (!m_pendingStart)
        m_pendingStart = queryPosition();
}

void clsMusic::setVolume(int hundredthsOfDecibel)
{
    m_volume = qBound(-10000, hundredthsOfDecibel, 0);
    applyVolume();
}

void clsMusic::setBalance(int balance)
{
    m_balance = qBound(-10000, balance, 10000);
    applyBalance();
}

double clsMusic::amplitudeFor(int hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= -10000)
        return 0.0;
    return std::pow(10.0, qMin(hundredthsOfDecibel, 0) / 2000.0);
}

void clsMusic::applyVolume()
{
    if (m_playbin)
        g_object_set(m_playbin, "volume", amplitudeFor(m_volume), nullptr);
}

void clsMusic::applyBalance()
{
    if (m_panorama)
        g_object_set(m_panorama, "panorama", gfloat(m_balance / 10000.0), nullptr);
}

void clsMusic::setEndOfStreamHandler(std::function<void()> handler)
{
    m_endOfStream = std::move(handler);
}

bool clsMusic::seekTo(double start)
{
    // An accurate seek without a known position walks every frame from the
    // start of the file; told where the frame lies, it decodes a few frames
    // before the target and trims the samples before it.
    m_lastStartDirect = pointParserAt(start);
    gint64 stop = -1;
    if (m_stop && *m_stop > start)
        stop = toNanoseconds(*m_stop);
    const bool ok =
        gst_element_seek(m_playbin, m_rate, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, toNanoseconds(start), GST_SEEK_TYPE_SET, stop);
    // The flush is done when the seek returns: an end of stream still queued
    // on the bus belongs to what was played before.
    m_ended = false;
    // Wait for the preroll at the target, so the position reads the target
    // at once and playing starts there without a further wait.
    if (ok)
        gst_element_get_state(m_playbin, nullptr, nullptr, SeekTimeout);
    GstBus *bus = gst_element_get_bus(m_playbin);
    while (GstMessage *stale = gst_bus_pop_filtered(bus, GST_MESSAGE_EOS))
        gst_message_unref(stale);
    gst_object_unref(bus);
    return ok;
}

double clsMusic::queryPosition() const
{
    gint64 nanoseconds = 0;
    if (!gst_element_query_position(m_playbin, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0)
        return 0.0;
    return double(nanoseconds) / double(GST_SECOND);
}

bool clsMusic::atEndOfFile() const
{
    if (duration() <= 0.0)
        return false;
    return (m_ended && !m_stop) || queryPosition() >= m_duration;
}

int clsMusic::onBusMessageThunk(GstBus *, GstMessage *message, void *self)
{
    static_cast<clsMusic *>(self)->onBusMessage(message);
    return TRUE;
}

void clsMusic::onBusMessage(GstMessage *message)
{
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    // A stream that breaks off while playing is over just as one that ends.
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
        return;
    if (!m_loaded || m_ended)
        return;
    m_ended = true;
    const std::function<void()> handler = m_endOfStream;
    if (handler)
        handler();
}
