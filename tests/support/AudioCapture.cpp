/*
 * Builds a capture output for the player: a bin that converts any audio to interleaved 32-bit
 * float stereo and ends in a fakesink, with a handoff callback that copies each buffer and a pad
 * probe that opens a stream on each segment and closes it on end of stream. Both callbacks run on
 * the sink's streaming thread and write the shared counters, samples and stream list under
 * m_mutex; the accessors take the same lock and return copies for the test thread. decodeWhole
 * gives a reference decode of a file through an appsink, and longestSilence scans any such sample
 * vector.
 */
#include "support/AudioCapture.h"

#include <QFile>
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

namespace {

// Every path ends in this conversion, so each frame read later is exactly two floats.
constexpr const char *Floats = "audioconvert ! audio/x-raw,format=F32LE,layout=interleaved,channels=2";

void ensureGstreamer()
{
    // Tests may build a sink or decode before anything else has initialised GStreamer.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

// The element's clock now; -1 without one.
qint64 clockNow(GstElement *element)
{
    // The clock comes back with a reference, dropped once its time is read; an element without a
    // clock gives -1, which callers keep as "not known".
    GstClock *clock = gst_element_get_clock(element);
    if (!clock)
        return -1;
    const qint64 now = qint64(gst_clock_get_time(clock));
    gst_object_unref(clock);
    return now;
}

}

struct CaptureSinkCallbacks
{
    // A new segment begins a stream; the end of stream closes it. Both come
    // in order with the buffers, on the sink's streaming thread.
    static GstPadProbeReturn onEvent(GstPad *pad, GstPadProbeInfo *info, gpointer self)
    {
        auto *me = static_cast<CaptureSink *>(self);
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT && GST_EVENT_TYPE(event) != GST_EVENT_EOS)
            return GST_PAD_PROBE_OK;
        GstElement *sink = gst_pad_get_parent_element(pad);
        // The clock is read before the mutex is taken, so the lock only guards the list update.
        const qint64 now = sink ? clockNow(sink) : -1;
        if (sink)
            gst_object_unref(sink);
        std::lock_guard<std::mutex> lock(me->m_mutex);
        // A segment before any buffer reuses the open, empty stream instead of adding another. A
        // second end of stream finds the last stream already ended, so m_ends counts each stream
        // once.
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            me->nextStream();
        } else if (!me->m_streams.empty() && me->m_streams.back().endedNs < 0) {
            me->m_streams.back().endedNs = now;
            ++me->m_ends;
        }
        return GST_PAD_PROBE_OK;
    }
};

CaptureSink::CaptureSink(bool realTime)
{
    ensureGstreamer();
    // sync=true makes fakesink wait on the clock for each buffer, as a sound card would; false
    // hands buffers on as they arrive.
    const QByteArray description = QByteArray(Floats) + " ! fakesink name=out signal-handoffs=true sync="
        + (realTime ? "true" : "false");
    m_bin = gst_parse_bin_from_description(description.constData(), TRUE, nullptr);
    GstElement *out = gst_bin_get_by_name(GST_BIN(m_bin), "out");
    g_signal_connect(out, "handoff", G_CALLBACK(&CaptureSink::onHandoff), this);
    GstPad *in = gst_element_get_static_pad(out, "sink");
    // A downstream event probe sees segments and end of stream in order with the handoffs.
    gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &CaptureSinkCallbacks::onEvent, this, nullptr);
    gst_object_unref(in);
    gst_object_unref(out);
}

void CaptureSink::setDown(bool down)
{
    GstElement *out = gst_bin_get_by_name(GST_BIN(m_bin), "out");
    // With "ready-to-paused" the fakesink fails that state change, and the posted error reports
    // the failure once; "none" lets it open again.
    gst_util_set_object_arg(G_OBJECT(out), "state-error", down ? "ready-to-paused" : "none");
    if (down) {
        GError *error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE, "server gone");
        gst_element_post_message(out, gst_message_new_error(GST_OBJECT(out), error, "the test took it down"));
        g_error_free(error);
    }
    gst_object_unref(out);
}

void CaptureSink::stallOnce()
{
    GstElement *out = gst_bin_get_by_name(GST_BIN(m_bin), "out");
    GstPad *pad = gst_element_get_static_pad(out, "sink");
    // The flag lives on the heap and is freed by the destroy notifier when the probe goes away.
    // Returning OK from a blocking probe keeps the first buffer held; when the callback runs for a
    // later buffer, the flag is set and the probe removes itself.
    auto *held = new bool(false);
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BLOCK),
        [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
            bool &once = *static_cast<bool *>(data);
            if (once)
                return GST_PAD_PROBE_REMOVE;
            once = true;
            return GST_PAD_PROBE_OK;
        },
        held, [](gpointer data) { delete static_cast<bool *>(data); });
    gst_object_unref(pad);
    gst_object_unref(out);
}

CaptureSink::Stream &CaptureSink::nextStream()
{
    // Empty list: a new stream. Last stream with 0 frames and endedNs -1: reused. Last with 512
    // frames, or ended: a new one.
    if (m_streams.empty() || m_streams.back().frames > 0 || m_streams.back().endedNs >= 0)
        m_streams.emplace_back();
    return m_streams.back();
}

void CaptureSink::onHandoff(GstElement *element, void *data, void *padData, void *self)
{
    auto *me = static_cast<CaptureSink *>(self);
    auto *buffer = static_cast<GstBuffer *>(data);
    auto *pad = static_cast<GstPad *>(padData);
    // Without current caps the rate stays 0.
    int rate = 0;
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
        gst_caps_unref(caps);
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const auto *s = reinterpret_cast<const float *>(map.data);
    const qint64 now = clockNow(element);
    std::lock_guard<std::mutex> lock(me->m_mutex);
    // A buffer after end of stream with no new segment still opens its own stream.
    if (me->m_streams.empty() || me->m_streams.back().endedNs >= 0)
        me->m_streams.emplace_back();
    Stream &stream = me->m_streams.back();
    if (stream.startedNs < 0)
        stream.startedNs = now;
    // A 4096-byte buffer holds 1024 floats, so 512 frames.
    stream.frames += qsizetype(map.size / sizeof(float) / 2);
    const qint64 pts = GST_BUFFER_PTS_IS_VALID(buffer) ? qint64(GST_BUFFER_PTS(buffer)) : -1;
    // A millisecond of slack for the timestamps' rounding.
    if (me->m_expectedPts >= 0 && (pts < 0 || qAbs(pts - me->m_expectedPts) > 1000000))
        ++me->m_restarts;
    // Without a duration the expected pts keeps its old value.
    if (pts >= 0 && GST_BUFFER_DURATION_IS_VALID(buffer))
        me->m_expectedPts = pts + qint64(GST_BUFFER_DURATION(buffer));
    me->m_samples.insert(me->m_samples.end(), s, s + map.size / sizeof(float));
    // The first buffer, with m_rate still 0, never counts as a change.
    if (me->m_rate != 0 && rate != me->m_rate)
        ++me->m_rateChanges;
    me->m_rate = rate;
    gst_buffer_unmap(buffer, &map);
}

std::vector<float> CaptureSink::samples() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples;
}

qsizetype CaptureSink::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return qsizetype(m_samples.size() / 2);
}

int CaptureSink::rate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rate;
}

int CaptureSink::rateChanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rateChanges;
}

int CaptureSink::restarts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restarts;
}

std::vector<CaptureSink::Stream> CaptureSink::streams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streams;
}

int CaptureSink::ends() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ends;
}

// A timeout of 0 returns the current state without waiting for a pending change.
bool CaptureSink::playing() const
{
    GstElement *out = gst_bin_get_by_name(GST_BIN(m_bin), "out");
    GstState state = GST_STATE_NULL;
    gst_element_get_state(out, &state, nullptr, 0);
    gst_object_unref(out);
    return state == GST_STATE_PLAYING;
}

void CaptureSink::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.clear();
    m_streams.clear();
    m_ends = 0;
    m_restarts = 0;
    m_rateChanges = 0;
    // m_rate is kept, so a rate change after clear is still counted against the rate before it.
    m_expectedPts = -1;
}

std::vector<float> decodeWhole(const QString &path, int *rate)
{
    ensureGstreamer();
    std::vector<float> out;
    // The path is turned into a file URI for uridecodebin; a pipeline that cannot be parsed gives
    // an empty vector.
    gchar *uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    const QByteArray description = QByteArray("uridecodebin uri=") + uri + " ! " + Floats + " ! appsink name=out sync=false";
    g_free(uri);
    GstElement *pipeline = gst_parse_launch(description.constData(), nullptr);
    if (!pipeline)
        return out;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // The appsink returns no sample at end of stream, which ends the loop; each sample's caps
    // overwrite *rate, so the last one wins.
    while (GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (rate)
            gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "rate", rate);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto *s = reinterpret_cast<const float *>(map.data);
            out.insert(out.end(), s, s + map.size / sizeof(float));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return out;
}

qsizetype longestSilence(const std::vector<float> &samples)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    // For [0,0, 0,0, 0.1,0, 0,0] the run goes 1, 2, 0, 1, giving 2; a trailing odd float is
    // ignored.
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        run = samples[i] == 0.0f && samples[i + 1] == 0.0f ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return longest;
}
