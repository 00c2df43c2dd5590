#pragma once

#include <QtGlobal>
#include <gst/gst.h>

// What the player's pipelines share: the sample format between a section's
// source, the feeder and the output, and the handling of their buses.
namespace PipelineParts {

// 32-bit float, interleaved stereo.
constexpr int Channels = 2;

// The frame holding the moment `seconds`, as GStreamer's trim finds it.
qint64 frameAt(double seconds, int rate);

// The format at this rate (0: any rate); the caller owns the caps.
GstCaps *floatStereo(int rate);

// Every message of the pipeline goes to handler on the thread that posts it;
// the handler releases it (returns GST_BUS_DROP).
void handleBus(GstElement *pipeline, GstBusSyncHandler handler, gpointer data);

// Stops the pipeline (joining its streaming threads: this waits for a read
// that hangs), detaches the bus handler and drops the pipeline.
void end(GstElement *pipeline);

}
