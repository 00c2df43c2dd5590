#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>

typedef struct _GstElement GstElement;

// The program's one output for the whole run: appsrc, audioconvert,
// audioresample to the run's one rate, volume and the sink, so every
// section goes down one stream to the sound server. The feeder's thread drives it (every
// call that may wait on the sound server is there); the volume and the heard
// position answer on any thread.
//
// Frames carry timestamps on a timeline that restart() sets back to 0; the
// sink plays them in real time.
class OutputStream
{
public:
    // Silence in front of a stream started again after a pause; an output
    // made anew (after a stop, or one that failed) plays all it is given.
    static constexpr int LeadMilliseconds = 20;

    // Takes over the sink. wake runs on streaming threads when the output
    // wants more frames, has played all of a drained stream, or failed.
    OutputStream(GstElement *sink, std::function<void()> wake);
    ~OutputStream();
    OutputStream(const OutputStream &) = delete;
    OutputStream &operator=(const OutputStream &) = delete;

    // Feeder's thread.
    // Drops whatever waits to be played and starts a new stream at 0; an
    // output that failed is taken down and made again first. False while the
    // sink cannot be opened (no sound server).
    bool restart();
    // Appends interleaved stereo frames at this rate.
    void push(const float *samples, qint64 frames, int rate);
    // Below its small queue's limit.
    bool wantsData() const;
    // The timeline's end: where the next frame pushed will lie.
    qint64 timelineNanoseconds() const { return m_timelineNs; }
    // Ends the stream; drained() once all of it has been played.
    void drain();
    bool drained() const { return m_drained.load(); }
    // Pauses the drained stream: nothing runs until the next restart().
    void rest();
    bool running() const { return m_running; }
    // The sink reported an error (a sound server that went away): nothing
    // pushed is played until restart() makes it again.
    bool failed() const { return m_failed.load(); }
    // The output is taken down whole and made again at the next restart().
    void renew();
    // The sink plays in real time (false for a sink that takes frames as
    // fast as they come, as tests and benchmarks use); known once started.
    bool keepsTime() const { return m_keepsTime; }

    // Any thread.
    // Where in the timeline the output plays now; the last place known while
    // it cannot say.
    qint64 heardNanoseconds() const;
    void setAmplitude(double amplitude);

private:
    friend struct OutputCallbacks;
    void setRate(int rate);

    std::function<void()> m_wake;
    GstElement *m_pipeline = nullptr;
    GstElement *m_source = nullptr;
    GstElement *m_rateFilter = nullptr;
    GstElement *m_volume = nullptr;

    int m_rate = 0;
    // The rate the sink was given for the run (0: none yet).
    int m_streamRate = 0;
    // The timeline at the last change of rate, and the frames since.
    qint64 m_rateBaseNs = 0;
    qint64 m_framesAtRate = 0;
    qint64 m_timelineNs = 0;
    bool m_running = false;
    bool m_keepsTime = true;
    bool m_started = false;
    std::atomic<bool> m_drained{false};
    std::atomic<bool> m_failed{false};
    mutable std::atomic<qint64> m_lastHeardNs{0};
};
