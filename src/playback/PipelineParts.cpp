/*
 * Helpers shared by the pipelines: converting seconds to a frame index, building float stereo
 * caps, and attaching or detaching a synchronous bus handler.
 */
#include "PipelineParts.h"

#include <QtGlobal>
#include <cmath>

namespace PipelineParts {

qint64 frameAt(double seconds, int rate)
{
    // Seconds are clamped at 0, rounded to whole nanoseconds and then scaled by the rate in
    // integer arithmetic that truncates, so 1.5 s at 44100 gives frame 66150.
    return qint64(gst_util_uint64_scale(guint64(std::llround(qMax(0.0, seconds) * double(GST_SECOND))), guint64(rate),
                                        GST_SECOND));
}

GstCaps *floatStereo(int rate)
{
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                                        "interleaved", "channels", G_TYPE_INT, Channels, nullptr);
    // With no positive rate, the caps leave the rate and channel mask open.
    if (rate > 0)
        gst_caps_set_simple(caps, "rate", G_TYPE_INT, rate, "channel-mask", GST_TYPE_BITMASK, guint64(0x3), nullptr);
    return caps;
}

void handleBus(GstElement *pipeline, GstBusSyncHandler handler, gpointer data)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, handler, data, nullptr);
    gst_object_unref(bus);
}

void end(GstElement *pipeline)
{
    gst_element_set_state(pipeline, GST_STATE_NULL);
    handleBus(pipeline, nullptr, nullptr);
    gst_object_unref(pipeline);
}

}
