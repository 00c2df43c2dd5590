#pragma once

#include <QString>
#include <gst/gst.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

typedef struct _GstAppSink GstAppSink;

// Decodes a file to mono 32-bit float at a low rate with GStreamer
// (filesrc -> parsebin -> decoder -> audioconvert -> audioresample ->
// appsink) for analysis. Not decodebin: it puts a queue between the parser
// and the decoder, and handing every MP3 frame to another thread cost a
// third more than the decode. The decoder is the highest-ranked that takes
// the stream, mpg123 before libav's MP3 decoders (GStreamer ranks them alike
// and decodebin would take libav's, a third of mpg123's speed).
// Blocks are read on the calling thread; every wait there is bounded, and
// failures are reported through error(), never thrown. The pipeline's
// streaming threads run at the calling thread's priority
// (CallerPriorityPool). Not copyable; one file per decoder.
class LowRateDecoder
{
public:
    // Enough for chroma up to 5 kHz; a quarter of 44.1 kHz.
    static constexpr int DefaultRate = 11025;
    // How long opening the file, or the next block, may take.
    static constexpr int WaitMilliseconds = 5000;
    // The sink gathers the decoded samples and hands them over this many
    // seconds at a time: waking the reader for every MP3 frame (some 26 ms)
    // cost as much as the resampling. Past QueuedSeconds the decode waits
    // for the reader.
    static constexpr double BlockSeconds = 0.5;
    static constexpr double QueuedSeconds = 4.0;

    explicit LowRateDecoder(const QString &path, int rate = DefaultRate);
    ~LowRateDecoder();
    LowRateDecoder(const LowRateDecoder &) = delete;
    LowRateDecoder &operator=(const LowRateDecoder &) = delete;

    // Builds the pipeline and waits for it to preroll; false (with error())
    // when the file cannot be read, holds no audio or does not answer.
    bool open();
    // The length the file states once open, in seconds; 0 when unknown.
    double durationSeconds() const { return m_duration; }
    int rate() const { return m_rate; }

    // The next samples (about BlockSeconds of them) in block, which is
    // cleared first. False at the end of the file or on a failure; error()
    // tells which.
    bool read(std::vector<float> &block);
    QString error() const { return m_error; }
    // Samples read so far.
    qint64 samplesRead() const { return m_samples; }

private:
    static void onPadAdded(GstElement *, GstPad *pad, gpointer self);
    static void onNoMorePads(GstElement *, gpointer self);
    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer self);
    static GstFlowReturn onSample(GstAppSink *sink, gpointer self);
    static void onEos(GstAppSink *, gpointer self);
    bool fail(const QString &why);
    // The first error the pipeline posted, if any.
    bool takeError();
    void close();

    QString m_path;
    int m_rate;
    GstElement *m_pipeline = nullptr;
    GstElement *m_convert = nullptr;
    GstAppSink *m_sink = nullptr;
    GstTaskPool *m_pool = nullptr;
    bool m_playing = false;
    // A read that did not come back: the pipeline is given up, not joined.
    bool m_stalled = false;
    std::atomic<bool> m_audioLinked {false};
    double m_duration = 0.0;
    qint64 m_samples = 0;
    QString m_error;

    // Between the streaming thread and the reader.
    std::mutex m_mutex;
    std::condition_variable m_filled;
    std::condition_variable m_drained;
    std::vector<float> m_queued;
    size_t m_blockSamples;
    size_t m_queuedSamples;
    bool m_ended = false;
    bool m_failed = false;
    bool m_closing = false;
};
