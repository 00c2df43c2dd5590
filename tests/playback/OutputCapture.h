#pragma once

#include <QtGlobal>
#include <gst/gst.h>
#include <mutex>
#include <vector>

// An output for clsMusic that keeps what it is handed as 16-bit stereo at
// the stream's own rate, as fast as it can be decoded.
class OutputCapture
{
public:
    OutputCapture()
    {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        m_bin = gst_parse_bin_from_description(
            "audioconvert dithering=0 ! audio/x-raw,format=S16LE,channels=2 ! fakesink name=out sync=false "
            "signal-handoffs=true",
            TRUE, nullptr);
        GstElement *out = gst_bin_get_by_name(GST_BIN(m_bin), "out");
        g_signal_connect(out, "handoff", G_CALLBACK(&OutputCapture::onHandoff), this);
        gst_object_unref(out);
    }
    // The player takes it over.
    GstElement *element() const { return m_bin; }

    // Keeps the next wanted values (two per sample frame) and drops the rest.
    void start(qsizetype wanted)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.clear();
        m_wanted = wanted;
        m_handed = 0;
    }
    bool full() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return qsizetype(m_samples.size()) >= m_wanted;
    }
    std::vector<qint16> samples() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }
    // Sample frames handed over since start, kept or not.
    qint64 frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handed / 2;
    }
    int rate() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rate;
    }

private:
    static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *pad, gpointer self)
    {
        auto *me = static_cast<OutputCapture *>(self);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        int rate = 0;
        if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
            gst_caps_unref(caps);
        }
        const auto *s = reinterpret_cast<const qint16 *>(map.data);
        const qsizetype values = qsizetype(map.size / sizeof(qint16));
        std::lock_guard<std::mutex> lock(me->m_mutex);
        me->m_rate = rate;
        me->m_handed += values;
        const qsizetype room = me->m_wanted - qsizetype(me->m_samples.size());
        const qsizetype n = qMin(room, values);
        if (n > 0)
            me->m_samples.insert(me->m_samples.end(), s, s + n);
        gst_buffer_unmap(buffer, &map);
    }

    GstElement *m_bin = nullptr;
    mutable std::mutex m_mutex;
    std::vector<qint16> m_samples;
    qsizetype m_wanted = 0;
    qint64 m_handed = 0;
    int m_rate = 0;
};
