#pragma once

#include "SectionSource.h"

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;

class OutputStream;

// The thread that writes sections into the one output, one after another:
// it takes the decoded frames of the section that plays, cuts them at the
// section's end, fades every cut in and out, and joins the following section
// to the last frame of this one. A section whose frames stop coming ends
// when its time is up all the same. It also holds the readiness bounds of
// the sources being opened, since it never waits on a file itself.
//
// The window's thread gives it commands, none of which waits; the feeder
// posts SectionFeeder::ReportName messages ("id", "stalled") to the inbox
// when a section ends.
class SectionFeeder
{
public:
    static constexpr const char *ReportName = "tessaloop-section";

    struct Section
    {
        std::shared_ptr<SectionSource> source; // positioned
        quint64 id = 0;
        double start = 0.0;
        double stop = 0.0; // <= start: to the end of the file
        double fileSeconds = 0.0;
    };

    // Takes over the sink.
    SectionFeeder(GstElement *sink, GstBus *inbox);
    ~SectionFeeder();
    SectionFeeder(const SectionFeeder &) = delete;
    SectionFeeder &operator=(const SectionFeeder &) = delete;

    // For the sources: wakes the feeder when frames arrive.
    std::function<void()> waker() const;

    // Plays the section now, fading out what plays.
    void play(const Section &section);
    // Plays the section right after the one that plays, without a gap.
    void follow(const Section &section);
    void dropFollowing();
    // Fades out and falls silent; the section resumes where it stopped.
    void pause();
    void resume();
    // A pause after which the output is made again at the next start,
    // whatever state it is in: a stop and a start are the
    // listener's own cure for an output gone wrong.
    void stop();
    // Ends the section that plays and drops the one to follow, without a
    // report; the output is made again at the next section, whatever state
    // it was in. For a run whose sound stopped for good.
    void abandon();
    // Fails the source unless it reaches stage within SectionSource::ReadyWithinMs.
    void watch(const std::shared_ptr<SectionSource> &source, SectionSource::Stage stage);

    // Where the output plays in that section, in seconds of the file; none
    // for a section the feeder has not begun.
    std::optional<double> position(quint64 id) const;

    void setAmplitude(double amplitude);

    // The output cannot be opened (no sound server answers): the section
    // waits where it is heard, and the output is asked again every
    // OutputRetryMs.
    bool outputWaiting() const { return m_outputWaiting.load(); }
    static constexpr int OutputRetryMs = 500;

private:
    struct Shared;
    struct Active;
    struct Heard
    {
        quint64 id = 0;
        double start = 0.0;
        // The timeline where the section's first frame lies (so heard minus
        // anchor is the time into the section) and what of it was pushed.
        qint64 anchorNs = 0;
        qint64 pushedNs = 0;
        int epoch = 0;
    };
    struct Watch
    {
        std::weak_ptr<SectionSource> source;
        SectionSource::Stage stage;
        std::chrono::steady_clock::time_point deadline;
    };

    void run();
    // One step of feeding; the time to wait until when nothing moved.
    std::optional<std::chrono::steady_clock::time_point> feed();
    void begin(const Section &section);
    // Changes what the feeder's thread reads, under the lock, and wakes it.
    void tell(const std::function<void()> &change);
    void end(bool stalled);
    void fadeOutHeld();
    void pushHeld(qint64 keep);
    bool restartOutput();
    // The sections in the output were heard up to heardNs; the timeline
    // starts anew.
    void settleHeard(qint64 heardNs);
    // The output failed or stands still: it is taken down and asked again
    // until it opens. The time to ask next, or none once it plays.
    std::optional<std::chrono::steady_clock::time_point> reopenOutput(bool wantPlaying);
    std::chrono::steady_clock::time_point checkWatches();

    std::shared_ptr<Shared> m_shared;
    GstBus *m_inbox = nullptr;
    std::unique_ptr<OutputStream> m_output;

    // Guarded by m_shared->mutex.
    std::optional<Section> m_cutTo;
    std::optional<Section> m_following;
    bool m_wantPlaying = false;
    bool m_abandon = false;
    bool m_stop = false;
    bool m_quit = false;
    std::vector<Watch> m_watches;
    Heard m_heard[2]; // the section that plays and the one before
    int m_epoch = 0;

    // The feeder's thread only.
    std::unique_ptr<Active> m_active;
    bool m_draining = false;
    // A stop came: the output is made again before it plays.
    bool m_renewOutput = false;
    // The output failed; it is asked again at m_retryAt.
    bool m_outputDown = false;
    std::chrono::steady_clock::time_point m_retryAt;
    // What the output was heard at when it last wanted no frames, to notice
    // one that stands still.
    qint64 m_stillHeardNs = -1;
    std::chrono::steady_clock::time_point m_stillSince;
    std::atomic<bool> m_outputWaiting{false};

    std::thread m_thread;
};
