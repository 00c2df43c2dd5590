#include "support/AudioCapture.h"

#include <QFile>
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

namespace {

constexpr const char *Floats = "audioconvert ! audio/x-raw,format=F32LE,layout=interleaved,channels=2";

void ensureGstreamer()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

}

CaptureSink::CaptureSink(bool realTime)
{
    ensureGstreamer();
    const QByteArray description = QByteArray(Floats) + " ! fakesink name=out signal-handoffs=true sync="
        + (realTime ? "true" : "false");
    m_bin = gst_parse_bin_from_description(description.constData(), TRUE, nullptr);
    GstElement *out = gst_bin_get_by_name(GST_BIN(m_bin), "out");
    g_signal_connect(out, "handoff", G_CALLBACK(&CaptureSink::onHandoff), this);
    gst_object_unref(out);
}

void CaptureSink::onHandoff(GstElement *, void *data, void *padData, void *self)
{
    auto *me = static_cast<CaptureSink *>(self);
    auto *buffer = static_cast<GstBuffer *>(data);
    auto *pad = static_cast<GstPad *>(padData);
    int rate = 0;
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
        gst_caps_unref(caps);
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const auto *s = reinterpret_cast<const float *>(map.data);
    std::lock_guard<std::mutex> lock(me->m_mutex);
    const qint64 pts = GST_BUFFER_PTS_IS_VALID(buffer) ? qint64(GST_BUFFER_PTS(buffer)) : -1;
    // A millisecond of slack for the timestamps' rounding.
    if (me->m_expectedPts >= 0 && (pts < 0 || qAbs(pts - me->m_expectedPts) > 1000000))
        ++me->m_restarts;
    if (pts >= 0 && GST_BUFFER_DURATION_IS_VALID(buffer))
        me->m_expectedPts = pts + qint64(GST_BUFFER_DURATION(buffer));
    me->m_samples.insert(me->m_samples.end(), s, s + map.size / sizeof(float));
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

void CaptureSink::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.clear();
    m_restarts = 0;
    m_rateChanges = 0;
    m_expectedPts = -1;
}

std::vector<float> decodeWhole(const QString &path, int *rate)
{
    ensureGstreamer();
    std::vector<float> out;
    gchar *uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    const QByteArray description = QByteArray("uridecodebin uri=") + uri + " ! " + Floats + " ! appsink name=out sync=false";
    g_free(uri);
    GstElement *pipeline = gst_parse_launch(description.constData(), nullptr);
    if (!pipeline)
        return out;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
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
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        run = samples[i] == 0.0f && samples[i + 1] == 0.0f ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return longest;
}
