/*
 * Decodes one audio file into float stereo samples, one section at a time, on a thread of its own.
 * open starts that thread, which builds a pipeline, prerolls it paused and reports Loaded or
 * Failed as an application message on the inbox bus. position then queues a seek that the thread
 * carries out, reporting Positioned and calling wake once samples can be pulled with takeSample.
 * The handle and the thread share the Core, so it lives on after the handle is destroyed until the
 * thread reads the close job the destructor queues and tears the pipeline down. The stage only
 * moves by compare-and-swap, and the mutex guards the job queue, tags, streams and the counts the
 * bus handler feeds.
 */
#include "SectionSource.h"

#include "GstTags.h"

#include "PipelineParts.h"
#include "SourceFormat.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// About half a second of decoded MP3 frames waits in the appsink, so a
// section joins the one before it without waiting for the decoder.
constexpr guint QueuedBuffers = 24;
// The decoder runs this far past a section's stop: the feeder cuts on the
// stop's frame itself, and the decoder's own trim may take one frame more.
constexpr double StopMarginSeconds = 0.05;

// Rounds to the nearest nanosecond: 1.5 seconds gives 1,500,000,000.
gint64 toNanoseconds(double seconds)
{
    return gint64(std::llround(seconds * double(GST_SECOND)));
}

}

// State shared by the handle and the source's thread; weak_from_this lets the format's change
// callback reach it only while it still lives.
struct SectionSource::Core : std::enable_shared_from_this<SectionSource::Core>
{
    // Holds its own reference to the inbox, released in the destructor, so reports can be posted
    // for as long as the Core lives.
    Core(const QString &path, quint64 id, GstBus *inbox, std::function<void()> wake)
        : path(path)
        , id(id)
        , inbox(GST_BUS(gst_object_ref(inbox)))
        , wake(std::move(wake))
    {
    }
    ~Core() { gst_object_unref(inbox); }

    // A close job ends the thread's loop; any other seeks to start, with stop ignored unless it
    // lies past start.
    struct Job
    {
        bool close = false;
        double start = 0.0;
        double stop = 0.0;
    };

    const QString path;
    const quint64 id;
    GstBus *const inbox;
    const std::function<void()> wake;

    // Positioning is never reported; Loaded, Positioned and Failed are reported by whoever moved
    // the stage there.
    std::atomic<Stage> stage{Stage::Opening};
    // Whether the last seek was prepared from the format's frame positions, as prepareSeek
    // answered.
    std::atomic<bool> usedFramePositions{false};
    // Set when an error arrives after Positioned; ended() then reports the section over.
    std::atomic<bool> broken{false};
    // Where the section starts when the decoder began before it (< 0: it
    // began there); set before Positioned, read by the feeder after it.
    double trimFrom = -1.0;

    // Set on the source's thread before Loaded is reported, read after it.
    Streams streams;
    // Merged from the pipeline's tag messages, under the mutex.
    TrackTags tags;
    // The length found at load, written before the stage leaves Opening, so readers that check the
    // stage first see it set.
    double seconds = 0.0;
    std::unique_ptr<SourceFormat> format;

    GstElement *pipeline = nullptr;
    GstElement *convert = nullptr;
    GstAppSink *appsink = nullptr;

    // Guards jobs, asyncDone, error, audioLinked, closing, tags and streams; changed wakes the job
    // loop and waitForPreroll.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    // Counts ASYNC_DONE messages; a wait compares it with the count taken before its state change
    // or seek.
    int asyncDone = 0;
    // Sticky: once any pipeline error arrives, every later preroll wait fails.
    bool error = false;
    bool audioLinked = false;
    bool closing = false;

    void run();
    bool build();
    bool load();
    void seek(const Job &job);
    void teardown();
    GstSample *trimmed(GstSample *sample);
    // Waits until asyncDone passes seen, an error, a close or the deadline.
    bool waitForPreroll(int seen, Clock::time_point deadline);
    bool advance(Stage from, Stage to);
    void report();
    void note(bool isError, bool isAsyncDone);

    static void onPadAdded(GstElement *decoder, GstPad *pad, gpointer self);
    static void onNoMorePads(GstElement *decoder, gpointer self);
    static int onAutoplugSelect(GstElement *bin, GstPad *pad, GstCaps *caps, GstElementFactory *factory, gpointer);
    static void onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer self);
    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer self);
    static void onSamples(GstAppSink *, gpointer self);
    static GstFlowReturn onSample(GstAppSink *, gpointer self);
};

// The thread lambda keeps its own shared_ptr to the Core, so the Core outlives the handle until
// run returns. When no thread can be started, the source is failed and reported at once, so the
// receiver sees Failed instead of waiting for a load that never comes.
std::shared_ptr<SectionSource> SectionSource::open(const QString &path, quint64 id, GstBus *inbox,
                                                   std::function<void()> wake)
{
    auto core = std::make_shared<Core>(path, id, inbox, std::move(wake));
    std::shared_ptr<SectionSource> source(new SectionSource(core));
    try {
        std::thread([core] { core->run(); }).detach();
    } catch (const std::system_error &) {
        source->failUnlessReached(Stage::Loaded);
    }
    return source;
}

SectionSource::SectionSource(std::shared_ptr<Core> core)
    : m_core(std::move(core))
{
}

// Queues the close after any jobs already waiting; closing also ends a preroll wait under way, so
// teardown does not sit out the deadline.
SectionSource::~SectionSource()
{
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->closing = true;
        m_core->jobs.push_back(Core::Job{true, 0.0, 0.0});
    }
    m_core->changed.notify_all();
}

quint64 SectionSource::id() const
{
    return m_core->id;
}

QString SectionSource::path() const
{
    return m_core->path;
}

SectionSource::Stage SectionSource::stage() const
{
    return m_core->stage.load();
}

TrackTags SectionSource::tags() const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->tags;
}

SectionSource::Streams SectionSource::streams() const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->streams;
}

// Zero while opening; afterwards a positive later length from the format wins over the one found
// at load.
double SectionSource::seconds() const
{
    if (stage() == Stage::Opening)
        return 0.0;
    if (m_core->format) {
        const double later = m_core->format->laterSeconds();
        if (later > 0.0)
            return later;
    }
    return m_core->seconds;
}

double SectionSource::startCorrection() const
{
    return stage() != Stage::Opening && m_core->format ? m_core->format->startCorrection() : 0.0;
}

// Jobs run in order on the source's thread; a seek only acts from Loaded, so a second call after
// positioning does nothing.
void SectionSource::position(double start, double stop)
{
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->jobs.push_back(Core::Job{false, start, stop});
    }
    m_core->changed.notify_all();
}

bool SectionSource::usedFramePositions() const
{
    return m_core->usedFramePositions.load();
}

// Example: asked with Loaded while the stage is Opening, the stage becomes Failed, is reported and
// waiters are woken; at Loaded or later, or already Failed, nothing happens. The weak exchange may
// fail spuriously or lose to the thread; it then reloads now and checks again.
void SectionSource::failUnlessReached(Stage reached)
{
    Stage now = m_core->stage.load();
    for (;;) {
        if (now == Stage::Failed || int(now) >= int(reached))
            return;
        if (m_core->stage.compare_exchange_weak(now, Stage::Failed))
            break;
    }
    m_core->report();
    // Wakes a waitForPreroll in progress, which gives up once it sees Failed.
    m_core->changed.notify_all();
}

// Never blocks: a zero timeout returns null when no sample waits. While a trim is pending, samples
// wholly before the start are dropped and the next one is tried.
GstSample *SectionSource::takeSample()
{
    if (stage() != Stage::Positioned || !m_core->appsink)
        return nullptr;
    for (;;) {
        GstSample *sample = gst_app_sink_try_pull_sample(m_core->appsink, 0);
        if (!sample || m_core->trimFrom < 0.0)
            return sample;
        sample = m_core->trimmed(sample);
        if (sample)
            return sample;
    }
}

// The part of sample from the start's frame on; none when it lies wholly
// before it. The first sample that reaches the start ends the trim.
GstSample *SectionSource::Core::trimmed(GstSample *sample)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    int rate = 0;
    if (caps && gst_caps_get_size(caps) > 0)
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
    // Without a buffer, a rate or a timestamp the start cannot be placed in the sample: the trim
    // is given up and the sample passes whole.
    if (!buffer || rate <= 0 || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        trimFrom = -1.0;
        return sample;
    }
    // Example: a buffer stamped 2.0 s at 44100 Hz begins at frame 88200; if the start's frame lies
    // 441 frames later and the buffer holds 1152, 441 frames are cut, 711 remain and the timestamp
    // moves on by 10 ms.
    const qint64 first = qint64(gst_util_uint64_scale_round(GST_BUFFER_PTS(buffer), guint64(rate), GST_SECOND));
    const qint64 frames = qint64(gst_buffer_get_size(buffer) / (PipelineParts::Channels * sizeof(float)));
    const qint64 skip = PipelineParts::frameAt(trimFrom, rate) - first;
    // The buffer already begins at or after the start's frame, so trimming is over.
    if (skip <= 0) {
        trimFrom = -1.0;
        return sample;
    }
    // Wholly before the start: dropped, and trimFrom stays so the next sample is checked.
    if (skip >= frames) {
        gst_sample_unref(sample);
        return nullptr;
    }
    trimFrom = -1.0;
    const gsize bytes = gsize(skip) * PipelineParts::Channels * sizeof(float);
    // The remainder keeps the buffer's flags and metadata; the new sample keeps the old caps and
    // segment.
    GstBuffer *rest = gst_buffer_copy_region(buffer, GST_BUFFER_COPY_ALL, bytes, gst_buffer_get_size(buffer) - bytes);
    GST_BUFFER_PTS(rest) = GST_BUFFER_PTS(buffer) + gst_util_uint64_scale(guint64(skip), GST_SECOND, guint64(rate));
    GstSample *out = gst_sample_new(rest, caps, gst_sample_get_segment(sample), nullptr);
    gst_buffer_unref(rest);
    gst_sample_unref(sample);
    return out;
}

// A broken stream or failed source counts as ended; otherwise only a positioned source whose
// appsink reached end of stream.
bool SectionSource::ended() const
{
    if (m_core->broken.load() || stage() == Stage::Failed)
        return true;
    return stage() == Stage::Positioned && gst_app_sink_is_eos(m_core->appsink);
}

// One report ends the opening: Loaded on success, else Failed, unless failUnlessReached already
// failed the source and reported it. The loop then serves jobs until the close job, and the
// pipeline is torn down on the thread that built it.
void SectionSource::Core::run()
{
    if (build() && load() && advance(Stage::Opening, Stage::Loaded))
        report();
    else if (advance(Stage::Opening, Stage::Failed))
        report();
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Sleeps until a job is queued; a notify with no job waiting is ignored.
            changed.wait(lock, [this] { return !jobs.empty(); });
            job = jobs.front();
            jobs.pop_front();
        }
        if (job.close)
            break;
        seek(job);
    }
    teardown();
}

bool SectionSource::Core::build()
{
    // Reading the first frames may hang on a share that stopped answering;
    // the readiness bound then reports the source failed while this thread
    // waits.
    format = SourceFormat::forFile(path);
    if (format) {
        // Told on the table cache's worker, maybe after this source is gone.
        const std::weak_ptr<Core> self = weak_from_this();
        // The callback holds only a weak reference, so it never keeps the Core alive, and once the
        // Core is gone nothing is posted.
        format->setOnChange([self] {
            if (const std::shared_ptr<Core> core = self.lock()) {
                GstStructure *s = gst_structure_new(ExactName, "id", G_TYPE_UINT64, guint64(core->id), nullptr);
                gst_bus_post(core->inbox, gst_message_new_application(nullptr, s));
            }
        });
    }
    const QFileInfo info(path);
    // A path that yields no URI fails the load.
    gchar *uri = gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
    if (!uri)
        return false;
    pipeline = gst_pipeline_new(nullptr);
    GstElement *decoder = gst_element_factory_make("uridecodebin", nullptr);
    convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    // Elements not yet in a bin are floating; sinking and dropping the reference frees them.
    if (!pipeline || !decoder || !convert || !filter || !sink) {
        for (GstElement *e : {decoder, convert, filter, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        g_free(uri);
        convert = nullptr;
        return false;
    }
    GstCaps *audio = gst_caps_new_empty_simple("audio/x-raw");
    // The decoder stops at raw audio; with expose-all-streams, streams that never reach it are
    // exposed too, and onPadAdded sends them to a sink of their own.
    g_object_set(decoder, "uri", uri, "caps", audio, "expose-all-streams", TRUE, nullptr);
    gst_caps_unref(audio);
    g_free(uri);
    // The trim in takeSample counts PipelineParts::Channels floats per frame, the layout this
    // filter asks for.
    GstCaps *floats = PipelineParts::floatStereo(0);
    g_object_set(filter, "caps", floats, nullptr);
    gst_caps_unref(floats);
    // No clock: samples come as fast as they are decoded. With drop off, the decoder blocks once
    // QueuedBuffers wait instead of losing any.
    g_object_set(sink, "sync", FALSE, "max-buffers", QueuedBuffers, "drop", FALSE, "enable-last-sample", FALSE,
                 nullptr);
    appsink = GST_APP_SINK(sink);
    GstAppSinkCallbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    // Both callbacks only call wake; the consumer then pulls with takeSample.
    callbacks.eos = &Core::onSamples;
    callbacks.new_sample = &Core::onSample;
    gst_app_sink_set_callbacks(appsink, &callbacks, this, nullptr);

    gst_bin_add_many(GST_BIN(pipeline), decoder, convert, filter, sink, nullptr);
    gst_element_link_many(convert, filter, sink, nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&Core::onPadAdded), this);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(&Core::onNoMorePads), this);
    g_signal_connect(decoder, "autoplug-select", G_CALLBACK(&Core::onAutoplugSelect), this);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&Core::onElementAdded), this);
    PipelineParts::handleBus(pipeline, &Core::onBusMessage, this);
    return true;
}

// Prerolls the pipeline paused within ReadyWithinMs and fails when no audio pad was linked or the
// length is not positive. Example: a failed duration query gives 0, and without a format nothing
// corrects it, so the file fails.
bool SectionSource::Core::load()
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ReadyWithinMs);
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    if (!waitForPreroll(0, deadline))
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        streams.audio = audioLinked;
        if (!audioLinked)
            return false;
    }
    gint64 nanoseconds = 0;
    const double reported = gst_element_query_duration(pipeline, GST_FORMAT_TIME, &nanoseconds) && nanoseconds > 0
        ? double(nanoseconds) / double(GST_SECOND)
        : 0.0;
    seconds = format ? format->seconds(reported) : reported;
    return seconds > 0.0;
}

// Runs only from Loaded, so a source is positioned at most once. Example: start 30 with a format
// preroll of 0.5 seeks to 29.5 and trims to 30; start 0.2 with the same preroll limits it to 0.2,
// seeking to 0; without a format or at start 0 nothing is trimmed.
void SectionSource::Core::seek(const Job &job)
{
    if (!advance(Stage::Loaded, Stage::Positioning))
        return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ReadyWithinMs);
    // An accurate seek without a known position walks every frame from the
    // start of the file; told where the frame lies, the decoder starts a few
    // frames before the target and GStreamer trims the samples before it.
    // The samples decoded before the start only settle the decoder.
    const double preroll = format && job.start > 0.0 ? qMin(job.start, format->prerollSeconds()) : 0.0;
    usedFramePositions = format && format->prepareSeek(job.start - preroll);
    trimFrom = preroll > 0.0 ? job.start : -1.0;
    int seen = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Taken before the seek, so only an ASYNC_DONE that comes after it counts.
        seen = asyncDone;
    }
    // A new pipeline stands prerolled at the start of the file already.
    const bool needsSeek = job.start > 0.0 || job.stop > job.start;
    // A seek is flushing and accurate from start minus the preroll; the stop is put
    // StopMarginSeconds late, and with no stop past the start the section plays to the end of the
    // file.
    const bool ok = !needsSeek
        || gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            GST_SEEK_TYPE_SET, toNanoseconds(qMax(0.0, job.start - preroll)),
                            job.stop > job.start ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                            job.stop > job.start ? toNanoseconds(job.stop + StopMarginSeconds)
                                                 : gint64(GST_CLOCK_TIME_NONE));
    // Without a seek the pipeline still stands prerolled from the load, so there is nothing to
    // wait for.
    const bool prerolled = ok && (!needsSeek || waitForPreroll(seen, deadline));
    // Positioned is reported and wake called only after PLAYING is set; any failure on the way
    // makes the stage Failed, reported unless it already was.
    if (prerolled && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE
        && advance(Stage::Positioning, Stage::Positioned)) {
        report();
        wake();
        return;
    }
    if (advance(Stage::Positioning, Stage::Failed))
        report();
}

// Called only from run, on the source's thread; a pipeline never built leaves nothing to end.
void SectionSource::Core::teardown()
{
    if (!pipeline)
        return;
    PipelineParts::end(pipeline);
    pipeline = nullptr;
    appsink = nullptr;
    format.reset();
}

// True only when a new ASYNC_DONE came without any error or failure. Example: seen 1 and asyncDone
// 2 gives true; a close or the deadline ends the wait with false.
bool SectionSource::Core::waitForPreroll(int seen, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_until(lock, deadline, [&] {
        return asyncDone > seen || error || closing || stage.load() == Stage::Failed;
    });
    return asyncDone > seen && !error && stage.load() != Stage::Failed;
}

// Succeeds only when the stage is exactly from, so a Failed set elsewhere is never overwritten.
bool SectionSource::Core::advance(Stage from, Stage to)
{
    return stage.compare_exchange_strong(from, to);
}

// Posts the stage as it stands now, tagged with the id so the receiver can tell sources apart.
void SectionSource::Core::report()
{
    GstStructure *s = gst_structure_new(ReportName, "id", G_TYPE_UINT64, guint64(id), "stage", G_TYPE_INT,
                                        int(stage.load()), nullptr);
    gst_bus_post(inbox, gst_message_new_application(nullptr, s));
}

void SectionSource::Core::note(bool isError, bool isAsyncDone)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (isError)
            error = true;
        if (isAsyncDone)
            ++asyncDone;
    }
    changed.notify_all();
    // A stream that breaks off while playing is over, as one that ends.
    if (isError && stage.load() == Stage::Positioned) {
        broken = true;
        wake();
    }
}

// The first raw audio pad feeds the converter; every other pad, later audio streams included, goes
// to a fakesink. Caps not yet fixed are queried; a pad without caps gets an empty name and is
// discarded.
void SectionSource::Core::onPadAdded(GstElement *, GstPad *pad, gpointer self)
{
    auto *me = static_cast<Core *>(self);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const char *name = s ? gst_structure_get_name(s) : "";
    GstPad *convertInput = gst_element_get_static_pad(me->convert, "sink");
    bool linked = false;
    if (std::strcmp(name, "audio/x-raw") == 0 && !gst_pad_is_linked(convertInput)) {
        linked = gst_pad_link(pad, convertInput) == GST_PAD_LINK_OK;
        std::lock_guard<std::mutex> lock(me->mutex);
        me->audioLinked = me->audioLinked || linked;
    }
    gst_object_unref(convertInput);
    if (caps)
        gst_caps_unref(caps);
    if (linked)
        return;
    // Every other stream runs into a sink of its own, so the pipeline
    // prerolls and the stream never blocks the others.
    GstElement *discard = gst_element_factory_make("fakesink", nullptr);
    if (!discard)
        return;
    // Added while the pipeline runs, the fakesink is brought to the pipeline's state; it neither
    // waits on the clock nor takes part in prerolling.
    g_object_set(discard, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(me->pipeline), discard);
    gst_element_sync_state_with_parent(discard);
    GstPad *input = gst_element_get_static_pad(discard, "sink");
    gst_pad_link(pad, input);
    gst_object_unref(input);
}

void SectionSource::Core::onNoMorePads(GstElement *, gpointer self)
{
    auto *me = static_cast<Core *>(self);
    bool audio = false;
    {
        std::lock_guard<std::mutex> lock(me->mutex);
        audio = me->audioLinked;
    }
    // The appsink would never preroll: a file without sound fails at once.
    if (!audio)
        me->note(true, false);
}

// Stops video at its parser instead of decoding frames nobody sees.
int SectionSource::Core::onAutoplugSelect(GstElement *, GstPad *, GstCaps *caps, GstElementFactory *factory,
                                          gpointer)
{
    // Values of the autoplug-select result: 0 tries the factory, 1 exposes the pad as it is. A
    // video stream offered a decoder is exposed still encoded; everything else, parsers included,
    // is tried as usual.
    constexpr int Try = 0;
    constexpr int Expose = 1;
    const GstStructure *s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool video = s && g_str_has_prefix(gst_structure_get_name(s), "video/");
    const char *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return video && klass && std::strstr(klass, "Decoder") ? Expose : Try;
}

// Each element added at any depth is shown to the format, when there is one.
void SectionSource::Core::onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer self)
{
    auto *me = static_cast<Core *>(self);
    if (me->format)
        me->format->elementAdded(element);
}

// Errors and ASYNC_DONE feed note; tags are merged under the mutex. Every message is dropped after
// handling, so none wait on the bus.
GstBusSyncReply SectionSource::Core::onBusMessage(GstBus *, GstMessage *message, gpointer self)
{
    auto *me = static_cast<Core *>(self);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        me->note(true, false);
        break;
    case GST_MESSAGE_ASYNC_DONE:
        me->note(false, true);
        break;
    case GST_MESSAGE_TAG: {
        GstTagList *list = nullptr;
        gst_message_parse_tag(message, &list);
        {
            std::lock_guard<std::mutex> lock(me->mutex);
            GstTags::merge(me->tags, list);
        }
        gst_tag_list_unref(list);
        break;
    }
    default:
        break;
    }
    // A dropped message is the handler's to release.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// End of stream only wakes the consumer; ended() then tells it the section is over.
void SectionSource::Core::onSamples(GstAppSink *, gpointer self)
{
    static_cast<Core *>(self)->wake();
}

// A new sample only wakes the consumer, who pulls it with takeSample.
GstFlowReturn SectionSource::Core::onSample(GstAppSink *, gpointer self)
{
    static_cast<Core *>(self)->wake();
    return GST_FLOW_OK;
}
