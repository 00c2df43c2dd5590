/*
 * Decodes one file to mono float samples for analysis and hands them to the caller in blocks.
 * open() builds filesrc into parsebin, links parsebin's audio output at run time (onPadAdded) to
 * audioconvert, audioresample, a capsfilter and an appsink, then prerolls to PAUSED and waits on
 * the bus. read() starts playback on its first call, then waits on m_filled until a block is
 * queued, the stream has ended or an error was flagged. onSample runs on a streaming thread: it
 * appends under m_mutex and blocks on m_drained while the queue is full. onBusMessage runs on
 * whichever thread posts, and close() sets m_closing to release waiting streaming threads before
 * it stops the pipeline.
 */
#include "LowRateDecoder.h"

#include "CallerPriorityPool.h"

#include <QFile>
#include <cstring>
#include <gst/app/gstappsink.h>
#include <chrono>
#include <thread>

namespace {

// The bound on open()'s wait for preroll, in GStreamer clock units: 5000 ms becomes 5,000,000,000
// ns.
constexpr GstClockTime waitNanoseconds()
{
    return GstClockTime(LowRateDecoder::WaitMilliseconds) * GST_MSECOND;
}

// Posted by no-more-pads when the file offered no audio stream.
constexpr const char *NoAudio = "tessaloop-no-audio";

// Decoders to pass over while a faster one for the same stream is there:
// libav's MP3 decoders, ranked as mpg123's, decode at a third of its speed.
bool slowerMp3Decoder(GstElementFactory *factory)
{
    const char *name = GST_OBJECT_NAME(factory);
    if (std::strcmp(name, "avdec_mp3") != 0 && std::strcmp(name, "avdec_mp3float") != 0)
        return false;
    // Returns a new reference, or null when mpg123audiodec is not installed; in that case libav's
    // decoders are still used.
    GstElementFactory *mpg123 = gst_element_factory_find("mpg123audiodec");
    if (!mpg123)
        return false;
    // Only the factory's presence matters, so its reference is dropped at once.
    gst_object_unref(mpg123);
    return true;
}

// A decoder for a parsed stream: the highest-ranked that takes it, mpg123
// before libav's MP3 decoders.
GstElement *makeDecoder(GstCaps *caps)
{
    // Every registered audio decoder of at least marginal rank; the list holds references and is
    // freed below.
    GList *decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
    // Keeps the factories whose sink template can take caps; FALSE means the caps only have to
    // intersect, not be a subset.
    GList *fitting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    // Highest rank first, so the loop below takes the best decoder that is not passed over.
    fitting = g_list_sort(fitting, gst_plugin_feature_rank_compare_func);
    GstElement *made = nullptr;
    // A factory that fails to create an element moves the loop on to the next one; null comes back
    // when nothing fits, and onPadAdded then sends the stream to a fakesink.
    for (GList *l = fitting; l && !made; l = l->next) {
        auto *factory = GST_ELEMENT_FACTORY(l->data);
        if (!slowerMp3Decoder(factory))
            made = gst_element_factory_create(factory, nullptr);
    }
    gst_plugin_feature_list_free(fitting);
    gst_plugin_feature_list_free(decoders);
    return made;
}

}

// Both sizes are truncated to whole samples: at 11025 Hz a block is 5512 samples (5512.5) and the
// queue limit is 44100.
LowRateDecoder::LowRateDecoder(const QString &path, int rate)
    : m_path(path)
    , m_rate(rate)
    , m_blockSamples(size_t(rate * BlockSeconds))
    , m_queuedSamples(size_t(rate * QueuedSeconds))
{
}

LowRateDecoder::~LowRateDecoder()
{
    // close() checks m_pipeline and m_pool, so it also does its work when open() never ran or
    // failed part way.
    close();
}

// Only the first reason is kept, so a later generic message such as "cannot play" does not hide
// the pipeline's own error recorded by takeError. The result is always false, so callers can
// return fail(...).
bool LowRateDecoder::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool LowRateDecoder::open()
{
    GError *initError = nullptr;
    // Unlike gst_init, this reports a failure instead of ending the process.
    if (!gst_init_check(nullptr, nullptr, &initError)) {
        const QString why = QString::fromUtf8(initError ? initError->message : "unknown");
        g_clear_error(&initError);
        return fail(QStringLiteral("GStreamer could not be started: %1").arg(why));
    }
    if (!QFile::exists(m_path))
        return fail(QStringLiteral("no such file: %1").arg(m_path));
    m_pipeline = gst_pipeline_new(nullptr);
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *parser = gst_element_factory_make("parsebin", nullptr);
    m_convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    // Elements are not yet in a bin, so each one that was made still holds its floating reference;
    // ref_sink then unref frees it.
    if (!m_pipeline || !source || !parser || !m_convert || !resample || !filter || !sink) {
        for (GstElement *e : {source, parser, m_convert, resample, filter, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        // It was just freed above.
        m_convert = nullptr;
        return fail(QStringLiteral("GStreamer lacks filesrc, parsebin, audioconvert, audioresample or appsink"));
    }
    g_object_set(source, "location", QFile::encodeName(m_path).constData(), nullptr);
    // The resampler's quickest filter: chroma looks at 100 Hz to 2 kHz, far
    // below where its cheaper filter lets a little aliasing in.
    g_object_set(resample, "quality", 0, nullptr);
    // Fixes the sink's input to interleaved mono F32LE at m_rate, so audioconvert downmixes,
    // audioresample converts the rate, and onSample can read every buffer as a float array.
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                                        "interleaved", "channels", G_TYPE_INT, 1, "rate", G_TYPE_INT, m_rate, nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // sync FALSE delivers samples as fast as they decode instead of at playback pace; without the
    // last sample the sink keeps no buffer alive.
    g_object_set(sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    m_sink = GST_APP_SINK(sink);
    GstAppSinkCallbacks callbacks;
    // Zeroed so that every callback not set here is null.
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.new_sample = &LowRateDecoder::onSample;
    callbacks.eos = &LowRateDecoder::onEos;
    gst_app_sink_set_callbacks(m_sink, &callbacks, this, nullptr);

    // The bin now owns all six elements.
    gst_bin_add_many(GST_BIN(m_pipeline), source, parser, m_convert, resample, filter, sink, nullptr);
    // parsebin's output pads only appear once it has seen the stream, so the parser-to-convert
    // link is made in onPadAdded.
    gst_element_link(source, parser);
    gst_element_link_many(m_convert, resample, filter, sink, nullptr);
    g_signal_connect(parser, "pad-added", G_CALLBACK(&LowRateDecoder::onPadAdded), this);
    g_signal_connect(parser, "no-more-pads", G_CALLBACK(&LowRateDecoder::onNoMorePads), this);
    // Made before the state change, because streaming tasks are created during it and onBusMessage
    // gives each one this pool.
    m_pool = CallerPriorityPool::make();
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &LowRateDecoder::onBusMessage, this, nullptr);
    gst_object_unref(bus);

    // Going to PAUSED prerolls: parsebin adds its pads and data reaches the sinks, usually
    // asynchronously.
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        takeError();
        return fail(QStringLiteral("cannot read %1").arg(m_path));
    }
    bus = gst_element_get_bus(m_pipeline);
    // Only these three types are ever queued on the bus (onBusMessage drops the rest), and at most
    // WaitMilliseconds is spent waiting.
    GstMessage *m = gst_bus_timed_pop_filtered(
        bus, waitNanoseconds(), GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION));
    gst_object_unref(bus);
    if (!m) {
        // Marks the pipeline as stuck so that close() stops it on another thread.
        m_stalled = true;
        return fail(QStringLiteral("%1 did not open within %2 ms").arg(m_path).arg(WaitMilliseconds));
    }
    const GstMessageType type = GST_MESSAGE_TYPE(m);
    if (type == GST_MESSAGE_ERROR) {
        GError *e = nullptr;
        gst_message_parse_error(m, &e, nullptr);
        fail(QStringLiteral("cannot decode %1: %2").arg(m_path, QString::fromUtf8(e ? e->message : "unknown")));
        g_clear_error(&e);
        gst_message_unref(m);
        return false;
    }
    gst_message_unref(m);
    // The application message is onNoMorePads' NoAudio. Preroll can also finish with no audio
    // linked, for example when the only audio stream found no decoder and went to a fakesink.
    if (type == GST_MESSAGE_APPLICATION || !m_audioLinked)
        return fail(QStringLiteral("no audio in %1").arg(m_path));
    gint64 nanoseconds = 0;
    // Some streams state no length; m_duration then stays 0.
    if (gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &nanoseconds) && nanoseconds > 0)
        m_duration = double(nanoseconds) / double(GST_SECOND);
    return true;
}

bool LowRateDecoder::read(std::vector<float> &block)
{
    block.clear();
    // After any failure every read returns false at once.
    if (!m_pipeline || !m_error.isEmpty())
        return false;
    // The first read moves to PLAYING, and from then on onSample receives buffers.
    if (!m_playing) {
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            takeError();
            return fail(QStringLiteral("cannot play %1").arg(m_path));
        }
        m_playing = true;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Bounded wait for a full block, end of stream, or an error flagged by onBusMessage. At the
    // end, the remainder comes back even when it is shorter than a block, and the next read gets
    // an empty queue and returns false with error() still empty.
    const bool ready = m_filled.wait_for(lock, std::chrono::milliseconds(WaitMilliseconds),
                                         [&] { return m_queued.size() >= m_blockSamples || m_ended || m_failed; });
    if (m_failed) {
        lock.unlock();
        // Prefers the pipeline's own message; the generic one is used only when none can be
        // popped.
        if (!takeError())
            fail(QStringLiteral("cannot decode %1").arg(m_path));
        return false;
    }
    if (!ready) {
        m_stalled = true;
        return fail(QStringLiteral("%1 gave no samples for %2 ms").arg(m_path).arg(WaitMilliseconds));
    }
    // Hands over everything queued, which may be more than a block, because onSample appends whole
    // buffers before it waits.
    block.swap(m_queued);
    m_queued.clear();
    // Wakes an onSample that is waiting on a full queue.
    m_drained.notify_all();
    m_samples += qint64(block.size());
    return !block.empty();
}

GstFlowReturn LowRateDecoder::onSample(GstAppSink *sink, gpointer self)
{
    auto *me = static_cast<LowRateDecoder *>(self);
    // Called because a sample is ready; null is ignored rather than treated as an error.
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    std::unique_lock<std::mutex> lock(me->m_mutex);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto *samples = reinterpret_cast<const float *>(map.data);
        // map.size / 4 floats, given the format the capsfilter fixes.
        me->m_queued.insert(me->m_queued.end(), samples, samples + map.size / sizeof(float));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    if (me->m_queued.size() >= me->m_blockSamples)
        me->m_filled.notify_all();
    // Backpressure: the streaming thread waits while m_queued holds at least m_queuedSamples
    // (44100 at 11025 Hz), until read() drains it or close() sets m_closing.
    me->m_drained.wait(lock, [&] { return me->m_queued.size() < me->m_queuedSamples || me->m_closing; });
    // FLUSHING after close stops the streaming task from pushing further.
    return me->m_closing ? GST_FLOW_FLUSHING : GST_FLOW_OK;
}

void LowRateDecoder::onEos(GstAppSink *, gpointer self)
{
    auto *me = static_cast<LowRateDecoder *>(self);
    std::lock_guard<std::mutex> lock(me->m_mutex);
    // Lets read() return the final partial block, and then false.
    me->m_ended = true;
    me->m_filled.notify_all();
}

bool LowRateDecoder::takeError()
{
    if (!m_pipeline)
        return false;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Does not wait. Errors stay on the bus because onBusMessage passes them; true means one was
    // found and given to fail().
    GstMessage *m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (!m)
        return false;
    GError *e = nullptr;
    gst_message_parse_error(m, &e, nullptr);
    fail(QStringLiteral("cannot decode %1: %2").arg(m_path, QString::fromUtf8(e ? e->message : "unknown")));
    g_clear_error(&e);
    gst_message_unref(m);
    return true;
}

void LowRateDecoder::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock and announced, so an onSample that is blocked on m_drained returns
        // instead of holding up the state change that joins its thread.
        m_closing = true;
        m_drained.notify_all();
    }
    if (m_pipeline) {
        GstBus *bus = gst_element_get_bus(m_pipeline);
        // From here on, messages posted while the pipeline shuts down no longer reach this object.
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        GstElement *pipeline = m_pipeline;
        // Cleared so that read() and takeError() see no pipeline.
        m_pipeline = nullptr;
        // Captures only the pointer, so a detached thread never touches this object.
        const auto end = [pipeline] {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        };
        // Stopping joins the streaming threads; one stuck in a read would
        // hold the caller until the read returns.
        if (m_stalled) {
            try {
                // std::thread throws system_error when no thread can be started.
                std::thread(end).detach();
            } catch (const std::system_error &) {
                // No thread to give it to: the pipeline is left as it stands.
            }
        } else {
            end();
        }
    }
    if (m_pool) {
        gst_object_unref(m_pool);
        m_pool = nullptr;
    }
}

void LowRateDecoder::onPadAdded(GstElement *, GstPad *pad, gpointer self)
{
    auto *me = static_cast<LowRateDecoder *>(self);
    // A new pad may not have negotiated caps yet; the query gives what it can produce.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    // Only the first structure's name is used, such as audio/mpeg or audio/x-raw.
    const GstStructure *s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const char *name = s ? gst_structure_get_name(s) : "";
    GstPad *input = gst_element_get_static_pad(me->m_convert, "sink");
    bool linked = false;
    // Only the first audio stream is decoded: once m_convert's input is linked, later audio pads
    // fall through to a fakesink.
    if (g_str_has_prefix(name, "audio/") && !gst_pad_is_linked(input)) {
        // Already decoded audio goes straight to audioconvert.
        if (std::strcmp(name, "audio/x-raw") == 0) {
            linked = gst_pad_link(pad, input) == GST_PAD_LINK_OK;
        } else if (GstElement *decoder = makeDecoder(caps)) {
            // The decoder is added and linked downstream before the parser pad is linked to it;
            // syncing its state brings it to the pipeline's state so it can preroll.
            gst_bin_add(GST_BIN(me->m_pipeline), decoder);
            GstPad *decoderInput = gst_element_get_static_pad(decoder, "sink");
            linked = gst_element_link(decoder, me->m_convert) && gst_pad_link(pad, decoderInput) == GST_PAD_LINK_OK;
            gst_object_unref(decoderInput);
            gst_element_sync_state_with_parent(decoder);
        }
    }
    gst_object_unref(input);
    if (caps)
        gst_caps_unref(caps);
    if (linked) {
        me->m_audioLinked = true;
        return;
    }
    // Every other stream runs into a sink of its own, so the pipeline
    // prerolls and no stream blocks the others.
    GstElement *discard = gst_element_factory_make("fakesink", nullptr);
    if (!discard)
        return;
    // async FALSE keeps this sink from holding up preroll while it waits for data.
    g_object_set(discard, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(me->m_pipeline), discard);
    gst_element_sync_state_with_parent(discard);
    GstPad *discardInput = gst_element_get_static_pad(discard, "sink");
    if (!gst_pad_is_linked(pad))
        gst_pad_link(pad, discardInput);
    gst_object_unref(discardInput);
}

void LowRateDecoder::onNoMorePads(GstElement *element, gpointer self)
{
    auto *me = static_cast<LowRateDecoder *>(self);
    // no-more-pads comes after every pad has been added. Posting NoAudio here ends open()'s wait
    // at once instead of letting it time out; m_audioLinked is atomic because pads are added on
    // streaming threads.
    if (!me->m_audioLinked)
        gst_element_post_message(element, gst_message_new_application(GST_OBJECT(element),
                                                                      gst_structure_new_empty(NoAudio)));
}

GstBusSyncReply LowRateDecoder::onBusMessage(GstBus *, GstMessage *message, gpointer self)
{
    auto *me = static_cast<LowRateDecoder *>(self);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_STATUS) {
        GstStreamStatusType type;
        GstElement *owner = nullptr;
        gst_message_parse_stream_status(message, &type, &owner);
        const GValue *value = gst_message_get_stream_status_object(message);
        // CREATE comes before a task starts its thread, so setting the pool here makes the thread
        // come from m_pool.
        if (type == GST_STREAM_STATUS_TYPE_CREATE && value && G_VALUE_HOLDS(value, GST_TYPE_TASK))
            gst_task_set_pool(GST_TASK(g_value_get_object(value)), me->m_pool);
        // Dropped: nothing waits for these messages.
        return GST_BUS_DROP;
    }
    // Only what open() and read() wait for is queued: the rest (tags, state
    // changes) would pile up on the bus for the whole decode.
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        std::lock_guard<std::mutex> lock(me->m_mutex);
        // Flagged under the lock so that a read() waiting on m_filled wakes. The message is passed
        // on so that open() or takeError() can read its text.
        me->m_failed = true;
        me->m_filled.notify_all();
        return GST_BUS_PASS;
    }
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_APPLICATION:
        return GST_BUS_PASS;
    default:
        return GST_BUS_DROP;
    }
}
