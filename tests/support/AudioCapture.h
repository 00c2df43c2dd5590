#pragma once

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <vector>

typedef struct _GstElement GstElement;

// An output for the player that keeps what it is handed, as 32-bit float
// stereo: in real time, as a sound card takes it, or as fast as it comes.
class CaptureSink
{
public:
    explicit CaptureSink(bool realTime);

    // For the player, which takes it over; keep the CaptureSink alive as
    // long as the player.
    GstElement *element() const { return m_bin; }

    // Interleaved frames, in the order handed.
    std::vector<float> samples() const;
    qsizetype frames() const;
    int rate() const;
    // Buffers whose timestamp did not follow on from the one before: the
    // output started a new stream there (after a rest).
    int restarts() const;
    // Buffers at another rate than the one before: the sink renegotiated.
    int rateChanges() const;

    // A stream the output started (each restart begins one), by the sink's
    // own clock: the one a real-time sink plays by.
    struct Stream
    {
        qsizetype frames = 0;
        // The clock when its first frame was handed over; -1 before.
        qint64 startedNs = -1;
        // The clock when it ended (drained: all of it was handed over, and
        // nothing more comes until the next stream); -1 before.
        qint64 endedNs = -1;
    };
    std::vector<Stream> streams() const;
    // Streams that ended so far.
    int ends() const;
    // The sink plays; false while the output rests (or before it starts).
    bool playing() const;
    void clear();
    // As a sound server that goes away and comes back: while down the sink
    // reports an error once and cannot be opened again.
    void setDown(bool down);
    // As a sound server that stops answering without an error: the next
    // buffer is held until the output is taken down (or flushed); after that
    // buffers flow again.
    void stallOnce();

private:
    friend struct CaptureSinkCallbacks;
    static void onHandoff(GstElement *, void *buffer, void *pad, void *self);
    // The stream now handed over; a new one when the last has begun or ended.
    Stream &nextStream();

    GstElement *m_bin = nullptr;
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    int m_rate = 0;
    int m_restarts = 0;
    int m_rateChanges = 0;
    qint64 m_expectedPts = -1;
    std::vector<Stream> m_streams;
    int m_ends = 0;
};

// The whole file decoded by a plain GStreamer pipeline, as 32-bit float
// stereo; empty when it could not be decoded.
std::vector<float> decodeWhole(const QString &path, int *rate = nullptr);

// The longest run of frames in which both channels are exactly 0.
qsizetype longestSilence(const std::vector<float> &samples);
