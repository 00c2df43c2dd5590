#include "OutputStream.h"

#include "PipelineParts.h"

#include <gst/app/gstappsrc.h>
#include <gst/audio/gstaudiobasesink.h>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>
#include <vector>

namespace {

// What the sink keeps queued, and the size of its writes. A command is heard
// only after what waits in front of it, so this is small; measured at the
// sound server on a two-core machine under load, 40 ms ran dry now and then
// (a drop-out clicks, fades or not), 100 ms put Next 50 ms behind paplay and
// 60 ms still left a file loaded on Previous 25 ms behind it.
constexpr gint64 SinkBufferMicroseconds = 50000;
constexpr gint64 SinkWriteMicroseconds = 10000;
// What waits in the appsrc before the sink takes it.
constexpr int QueueMilliseconds = 10;

// Whether a sink of the pipeline keeps to the clock; a pipeline without a
// sink that says counts as real time.
// autoaudiosink that found no device or sound server plays into a fake sink
// in real time, so the run would go on in silence for good: that counts as
// an output that cannot be opened, to be asked again.
bool fellBackToFakeSink(GstElement *pipeline)
{
    bool fake = false;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (!fake && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement *element = GST_ELEMENT(g_value_get_object(&item));
        GstObject *parent = gst_object_get_parent(GST_OBJECT(element));
        GstElementFactory *factory = gst_element_get_factory(element);
        GstElementFactory *parentFactory =
            parent && GST_IS_ELEMENT(parent) ? gst_element_get_factory(GST_ELEMENT(parent)) : nullptr;
        const auto named = [](GstElementFactory *f, const char *name) {
            return f && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), name) == 0;
        };
        fake = named(parentFactory, "autoaudiosink") && (named(factory, "fakesink") || named(factory, "fakeaudiosink"));
        if (parent)
            gst_object_unref(parent);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return fake;
}

bool anySinkSyncs(GstElement *pipeline)
{
    bool found = false;
    bool syncs = false;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement *element = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_SINK(element)) {
            found = true;
            syncs = syncs || gst_base_sink_get_sync(GST_BASE_SINK(element));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return !found || syncs;
}

}

struct OutputCallbacks
{
    static void elementAdded(GstBin *, GstBin *, GstElement *element, gpointer)
    {
        // The sound server's stream (or the device) gets the small buffer;
        // a fake sink has none.
        if (GST_IS_AUDIO_BASE_SINK(element))
            g_object_set(element, "buffer-time", SinkBufferMicroseconds, "latency-time", SinkWriteMicroseconds,
                         nullptr);
    }
    static void needData(GstAppSrc *, guint, gpointer self) { static_cast<OutputStream *>(self)->m_wake(); }
    static gboolean seekData(GstAppSrc *, guint64, gpointer) { return TRUE; }
    static GstBusSyncReply busMessage(GstBus *, GstMessage *message, gpointer self)
    {
        auto *me = static_cast<OutputStream *>(self);
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            me->m_drained = true;
            me->m_wake();
            break;
        case GST_MESSAGE_ERROR:
            me->m_failed = true;
            me->m_wake();
            break;
        default:
            break;
        }
        // A dropped message is the handler's to release.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
};

OutputStream::OutputStream(GstElement *sink, std::function<void()> wake)
    : m_wake(std::move(wake))
{
    if (sink)
        gst_object_ref_sink(sink);
    m_pipeline = gst_pipeline_new(nullptr);
    m_source = gst_element_factory_make("appsrc", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    m_rateFilter = gst_element_factory_make("capsfilter", nullptr);
    m_volume = gst_element_factory_make("volume", nullptr);
    if (!m_pipeline || !m_source || !convert || !resample || !m_rateFilter || !m_volume || !sink) {
        for (GstElement *e : {m_source, convert, resample, m_rateFilter, m_volume, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        if (m_pipeline)
            gst_object_unref(m_pipeline);
        m_pipeline = m_source = m_rateFilter = m_volume = nullptr;
        m_failed = true;
        return;
    }
    g_object_set(m_source, "format", GST_FORMAT_TIME, "stream-type", GST_APP_STREAM_TYPE_SEEKABLE, "is-live", FALSE,
                 "block", FALSE, "min-percent", 50u, nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &OutputCallbacks::needData;
    callbacks.seek_data = &OutputCallbacks::seekData;
    gst_app_src_set_callbacks(GST_APP_SRC(m_source), &callbacks, this, nullptr);
    g_signal_connect(m_pipeline, "deep-element-added", G_CALLBACK(&OutputCallbacks::elementAdded), nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), m_source, convert, resample, m_rateFilter, m_volume, nullptr);
    gst_element_link_many(m_source, convert, resample, m_rateFilter, m_volume, nullptr);
    gst_bin_add(GST_BIN(m_pipeline), sink);
    gst_object_unref(sink);
    gst_element_link(m_volume, sink);
    PipelineParts::handleBus(m_pipeline, &OutputCallbacks::busMessage, this);
}

OutputStream::~OutputStream()
{
    if (m_pipeline)
        PipelineParts::end(m_pipeline);
}

void OutputStream::renew()
{
    if (!m_pipeline)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_failed = false;
    m_started = false;
    m_running = false;
    m_streamRate = 0;
    m_rate = 0;
}

bool OutputStream::restart()
{
    if (!m_pipeline)
        return false;
    // A sound server that went away is asked again, at the rate of the
    // section that comes.
    if (m_failed)
        renew();
    if (!m_started) {
        if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
            || fellBackToFakeSink(m_pipeline)) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            m_running = false;
            return false;
        }
        m_started = true;
        m_keepsTime = anySinkSyncs(m_pipeline);
    }
    // Drops what waits in the queue and the sink; the new segment starts
    // the timeline and the running time at 0.
    gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    m_drained = false;
    m_rateBaseNs = 0;
    m_framesAtRate = 0;
    m_timelineNs = 0;
    m_lastHeardNs = 0;
    m_running = gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    // A stream that ran dry before it rested has the sound server's read
    // position ahead of where writing goes on, and what falls behind it is
    // skipped: without this lead a resume lost its fade-in.
    if (m_running && m_rate > 0) {
        const std::vector<float> silence(size_t(m_rate * LeadMilliseconds / 1000 * PipelineParts::Channels), 0.0f);
        push(silence.data(), qint64(silence.size() / PipelineParts::Channels), m_rate);
    }
    return m_running;
}

void OutputStream::setRate(int rate)
{
    m_rateBaseNs = m_timelineNs;
    m_framesAtRate = 0;
    m_rate = rate;
    if (m_streamRate == 0) {
        // The run keeps the rate of its first section and resamples the
        // others: pulsesink renegotiates a rate by draining what it holds,
        // which cut the section before short and left 2 s of silence, at a
        // seam and at a start after a stop alike.
        m_streamRate = rate;
        GstCaps *streamCaps = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, rate, nullptr);
        g_object_set(m_rateFilter, "caps", streamCaps, nullptr);
        gst_caps_unref(streamCaps);
    }
    GstCaps *caps = PipelineParts::floatStereo(rate);
    gst_app_src_set_caps(GST_APP_SRC(m_source), caps);
    gst_caps_unref(caps);
    g_object_set(m_source, "max-bytes",
                 guint64(rate) * PipelineParts::Channels * sizeof(float) * QueueMilliseconds / 1000, nullptr);
}

void OutputStream::push(const float *samples, qint64 frames, int rate)
{
    if (!m_pipeline || frames <= 0 || rate <= 0)
        return;
    if (rate != m_rate)
        setRate(rate);
    const gsize bytes = gsize(frames) * PipelineParts::Channels * sizeof(float);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, samples, bytes);
    GST_BUFFER_PTS(buffer) = GstClockTime(m_timelineNs);
    m_framesAtRate += frames;
    m_timelineNs = m_rateBaseNs + qint64(gst_util_uint64_scale(guint64(m_framesAtRate), GST_SECOND, guint64(rate)));
    GST_BUFFER_DURATION(buffer) = GstClockTime(m_timelineNs) - GST_BUFFER_PTS(buffer);
    gst_app_src_push_buffer(GST_APP_SRC(m_source), buffer);
}

bool OutputStream::wantsData() const
{
    if (!m_source || !m_running)
        return false;
    if (m_rate == 0)
        return true;
    guint64 level = 0;
    guint64 limit = 0;
    g_object_get(m_source, "current-level-bytes", &level, "max-bytes", &limit, nullptr);
    return level < limit;
}

void OutputStream::drain()
{
    if (m_source && m_running && !m_failed)
        gst_app_src_end_of_stream(GST_APP_SRC(m_source));
    else
        m_drained = true;
}

void OutputStream::rest()
{
    if (m_pipeline && m_started)
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    m_running = false;
}

qint64 OutputStream::heardNanoseconds() const
{
    gint64 position = -1;
    if (m_pipeline && !m_failed && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position)
        && position >= 0) {
        m_lastHeardNs = position;
        return position;
    }
    return m_lastHeardNs.load();
}

void OutputStream::setAmplitude(double amplitude)
{
    if (m_volume)
        g_object_set(m_volume, "volume", amplitude, nullptr);
}
