#include "SectionFeeder.h"

#include "OutputStream.h"
#include "PipelineParts.h"
#include "RaisedCosineFade.h"

#include <cmath>
#include <gst/gst.h>

namespace {

using Clock = std::chrono::steady_clock;

// Frames that stop coming for this long while the output wants them: the
// stream fades out and rests until they come again.
constexpr auto StallAfter = std::chrono::milliseconds(30);
// An output in real time that wants no frames and whose heard position has
// not moved for this long stands still (a sound server that stopped
// answering without an error): it is made again.
constexpr auto OutputStillAfter = std::chrono::milliseconds(1500);
constexpr int Channels = PipelineParts::Channels;

using PipelineParts::frameAt;

}

struct SectionFeeder::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;

    void wake()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            woken = true;
        }
        changed.notify_all();
    }
};

struct SectionFeeder::Active
{
    Section section;
    int rate = 0;
    // Frames the section lasts; -1 while not known or when it runs to the
    // end of the file.
    qint64 total = -1;
    // Frames taken from the source, pushed or held.
    qint64 framesIn = 0;
    // The frame at which the latest fade in began.
    qint64 fadeInStart = 0;
    // The last frames taken, held back for a fade out at a cut.
    std::vector<float> held;
    std::optional<Clock::time_point> waitingSince;
    bool stalled = false;
    Clock::time_point deadline;
};

SectionFeeder::SectionFeeder(GstElement *sink, GstBus *inbox)
    : m_shared(std::make_shared<Shared>())
    , m_inbox(GST_BUS(gst_object_ref(inbox)))
{
    m_output = std::make_unique<OutputStream>(sink, waker());
    m_thread = std::thread([this] { run(); });
}

SectionFeeder::~SectionFeeder()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_quit = true;
    }
    m_shared->changed.notify_all();
    m_thread.join();
    m_active.reset();
    m_output.reset();
    gst_object_unref(m_inbox);
}

std::function<void()> SectionFeeder::waker() const
{
    // Shared, so a source that outlives the feeder wakes nobody.
    std::shared_ptr<Shared> shared = m_shared;
    return [shared] { shared->wake(); };
}

void SectionFeeder::tell(const std::function<void()> &change)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        change();
        m_shared->woken = true;
    }
    m_shared->changed.notify_all();
}

void SectionFeeder::play(const Section &section)
{
    tell([&] {
        m_cutTo = section;
        m_wantPlaying = true;
    });
}

void SectionFeeder::follow(const Section &section)
{
    tell([&] { m_following = section; });
}

void SectionFeeder::dropFollowing()
{
    std::optional<Section> dropped;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        std::swap(dropped, m_following);
    }
}

void SectionFeeder::pause()
{
    tell([&] { m_wantPlaying = false; });
}

void SectionFeeder::resume()
{
    tell([&] { m_wantPlaying = true; });
}

void SectionFeeder::stop()
{
    tell([&] {
        m_wantPlaying = false;
        m_stop = true;
    });
}

void SectionFeeder::abandon()
{
    tell([&] {
        m_abandon = true;
        m_cutTo.reset();
        m_following.reset();
        m_wantPlaying = false;
    });
}

void SectionFeeder::watch(const std::shared_ptr<SectionSource> &source, SectionSource::Stage stage)
{
    tell([&] {
        m_watches.push_back(
            Watch{source, stage, Clock::now() + std::chrono::milliseconds(SectionSource::ReadyWithinMs)});
    });
}

std::optional<double> SectionFeeder::position(quint64 id) const
{
    Heard heard;
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        const Heard *found = nullptr;
        for (const Heard &h : m_heard)
            if (h.id == id && id != 0)
                found = &h;
        if (!found)
            return std::nullopt;
        heard = *found;
        current = heard.epoch == m_epoch;
    }
    double offsetNs = double(heard.pushedNs);
    if (current) {
        const qint64 now = m_output->heardNanoseconds();
        offsetNs = qBound(0.0, double(now - heard.anchorNs), double(heard.pushedNs));
    }
    return heard.start + offsetNs / double(GST_SECOND);
}

void SectionFeeder::setAmplitude(double amplitude)
{
    m_output->setAmplitude(amplitude);
}

void SectionFeeder::run()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    while (!m_quit) {
        m_shared->woken = false;
        const Clock::time_point watchDeadline = checkWatches();
        std::optional<Section> cut;
        std::swap(cut, m_cutTo);
        if (cut && m_following && m_following->id == cut->id)
            m_following.reset();
        const bool wantPlaying = m_wantPlaying;
        const bool abandon = std::exchange(m_abandon, false);
        if (std::exchange(m_stop, false))
            m_renewOutput = true;
        lock.unlock();

        Clock::time_point until = Clock::time_point::max();
        bool moved = false;
        if (abandon) {
            m_active.reset();
            m_output->renew();
            m_draining = false;
            m_outputDown = false;
            m_outputWaiting = false;
            std::lock_guard<std::mutex> guard(m_shared->mutex);
            ++m_epoch;
        }
        if (!m_outputDown && m_output->failed()) {
            // Whatever was queued is lost with the output.
            settleHeard(m_output->heardNanoseconds());
            m_outputDown = true;
            m_retryAt = Clock::now();
            m_draining = false;
        }
        if (m_draining && m_output->drained()) {
            // All of the faded end has been heard: nothing runs any more.
            // After a stop the output is made again at the next start, not
            // here, so that nothing cuts the fade short at the sound server.
            m_output->rest();
            m_draining = false;
        }
        if (cut) {
            // A section asked for again (a resume, or one that already
            // followed at the seam) goes on as it is.
            if (!m_active || m_active->section.id != cut->id) {
                if (m_active) {
                    fadeOutHeld();
                    m_active.reset();
                }
                begin(*cut);
            }
            moved = true;
        } else if (m_outputDown) {
            if (const std::optional<Clock::time_point> retry = reopenOutput(wantPlaying && m_active))
                until = *retry;
            else
                moved = true;
        } else if (wantPlaying && m_active) {
            const std::optional<Clock::time_point> wait = feed();
            moved = !wait;
            if (wait)
                until = *wait;
        } else if (m_output->running() && !m_draining) {
            fadeOutHeld();
            m_output->drain();
            m_draining = true;
        }

        lock.lock();
        if (moved || m_shared->woken)
            continue;
        const Clock::time_point deadline = std::min(until, watchDeadline);
        const auto woken = [this] { return m_shared->woken || m_quit; };
        if (deadline == Clock::time_point::max())
            m_shared->changed.wait(lock, woken);
        else
            m_shared->changed.wait_until(lock, deadline, woken);
    }
}

std::optional<Clock::time_point> SectionFeeder::reopenOutput(bool wanted)
{
    if (!wanted) {
        // Nothing to play: the output is asked again at the next section.
        m_outputWaiting = false;
        return Clock::time_point::max();
    }
    const Clock::time_point now = Clock::now();
    if (now < m_retryAt)
        return m_retryAt;
    if (!restartOutput()) {
        m_outputWaiting = true;
        m_retryAt = now + std::chrono::milliseconds(OutputRetryMs);
        return m_retryAt;
    }
    return std::nullopt;
}

std::optional<Clock::time_point> SectionFeeder::feed()
{
    Active &a = *m_active;
    const Clock::time_point now = Clock::now();
    if (m_output->running() && !m_draining && !m_output->wantsData()) {
        // The output asks for more when it wants it; one that never does
        // while its heard position stands still has stopped.
        if (!m_output->keepsTime())
            return Clock::time_point::max();
        const qint64 heard = m_output->heardNanoseconds();
        if (heard != m_stillHeardNs) {
            m_stillHeardNs = heard;
            m_stillSince = now;
        } else if (now - m_stillSince >= OutputStillAfter) {
            m_output->renew();
            m_outputDown = true;
            m_retryAt = now;
            m_stillHeardNs = -1;
            return std::nullopt;
        }
        return m_stillSince + OutputStillAfter;
    }
    m_stillHeardNs = -1;
    GstSample *sample = a.section.source->takeSample();
    if (!sample) {
        if (a.section.source->ended()) {
            end(false);
            return std::nullopt;
        }
        if (!a.waitingSince)
            a.waitingSince = now;
        // Only an output that plays in real time runs dry; one that takes
        // frames as fast as they come just waits for a slow decoder.
        if (!m_output->keepsTime())
            return Clock::time_point::max();
        if (!a.stalled && now - *a.waitingSince >= StallAfter) {
            // A read that hangs: fade out what came, and end the section when
            // its time is up unless its frames come again before.
            a.stalled = true;
            double remaining = 0.0;
            if (a.total >= 0 && a.rate > 0)
                remaining = double(a.total - a.framesIn) / a.rate;
            else {
                const double end = a.section.stop > a.section.start ? a.section.stop : a.section.fileSeconds;
                remaining = end - a.section.start - (a.rate > 0 ? double(a.framesIn) / a.rate : 0.0);
            }
            a.deadline = now + std::chrono::microseconds(qint64(qMax(0.0, remaining) * 1e6));
            if (m_output->running() && !m_draining) {
                fadeOutHeld();
                m_output->drain();
                m_draining = true;
            }
        }
        if (a.stalled) {
            if (now >= a.deadline) {
                end(true);
                return std::nullopt;
            }
            return a.deadline;
        }
        return *a.waitingSince + StallAfter;
    }
    a.waitingSince.reset();
    if (a.stalled) {
        a.stalled = false;
        a.fadeInStart = a.framesIn;
    }
    if ((!m_output->running() || m_draining) && !restartOutput()) {
        gst_sample_unref(sample);
        return std::nullopt;
    }

    GstBuffer *buffer = gst_sample_get_buffer(sample);
    const GstStructure *caps =
        gst_sample_get_caps(sample) ? gst_caps_get_structure(gst_sample_get_caps(sample), 0) : nullptr;
    int rate = 0;
    if (caps)
        gst_structure_get_int(caps, "rate", &rate);
    GstMapInfo map;
    if (rate <= 0 || !buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        gst_sample_unref(sample);
        return std::nullopt;
    }
    if (rate != a.rate) {
        // The decoder trims to the frame holding the start; the section ends
        // on the frame at its stop.
        a.rate = rate;
        if (a.section.stop > a.section.start)
            a.total = a.framesIn + frameAt(a.section.stop, rate) - frameAt(a.section.start, rate);
    }
    qint64 frames = qint64(map.size / (Channels * sizeof(float)));
    if (a.total >= 0)
        frames = qMin(frames, a.total - a.framesIn);
    if (frames > 0) {
        const size_t old = a.held.size();
        const auto *samples = reinterpret_cast<const float *>(map.data);
        a.held.insert(a.held.end(), samples, samples + frames * Channels);
        RaisedCosineFade::fadeIn(a.held.data() + old, frames, Channels, a.framesIn - a.fadeInStart,
                                 RaisedCosineFade::frames(rate));
        a.framesIn += frames;
    }
    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
    pushHeld(RaisedCosineFade::frames(rate));
    if (a.total >= 0 && a.framesIn >= a.total)
        end(false);
    return std::nullopt;
}

void SectionFeeder::begin(const Section &section)
{
    m_active = std::make_unique<Active>();
    m_active->section = section;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_heard[1] = m_heard[0];
    m_heard[0] = Heard{section.id, section.start, 0, 0, m_epoch};
}

void SectionFeeder::end(bool stalled)
{
    const quint64 id = m_active->section.id;
    fadeOutHeld();
    m_active.reset();
    GstStructure *s = gst_structure_new(ReportName, "id", G_TYPE_UINT64, guint64(id), "stalled", G_TYPE_BOOLEAN,
                                        gboolean(stalled), nullptr);
    gst_bus_post(m_inbox, gst_message_new_application(nullptr, s));
    std::optional<Section> next;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        std::swap(next, m_following);
    }
    if (next)
        begin(*next);
}

void SectionFeeder::fadeOutHeld()
{
    if (!m_active || m_active->held.empty())
        return;
    std::vector<float> &held = m_active->held;
    RaisedCosineFade::fadeOut(held.data(), qint64(held.size() / Channels), Channels);
    pushHeld(0);
}

void SectionFeeder::pushHeld(qint64 keep)
{
    Active &a = *m_active;
    const qint64 frames = qint64(a.held.size() / Channels) - keep;
    if (frames <= 0)
        return;
    if (!m_output->running() && !restartOutput())
        return;
    const qint64 before = m_output->timelineNanoseconds();
    m_output->push(a.held.data(), frames, a.rate);
    a.held.erase(a.held.begin(), a.held.begin() + frames * Channels);
    const qint64 after = m_output->timelineNanoseconds();
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    Heard &h = m_heard[0];
    if (h.id != a.section.id)
        return;
    if (h.pushedNs == 0)
        h.anchorNs = before;
    h.pushedNs += after - before;
}

void SectionFeeder::settleHeard(qint64 heardNs)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    // Each section in the output was heard up to there.
    for (Heard &h : m_heard) {
        if (h.epoch != m_epoch || h.id == 0)
            continue;
        h.pushedNs = qBound<qint64>(0, heardNs - h.anchorNs, h.pushedNs);
    }
    ++m_epoch;
}

bool SectionFeeder::restartOutput()
{
    if (std::exchange(m_renewOutput, false))
        m_output->renew();
    if (!m_output->restart()) {
        // No sound server: the section waits until one answers.
        m_outputDown = true;
        m_outputWaiting = true;
        m_retryAt = Clock::now() + std::chrono::milliseconds(OutputRetryMs);
        if (m_active)
            m_active->held.clear();
        return false;
    }
    m_outputDown = false;
    m_outputWaiting = false;
    m_draining = false;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    ++m_epoch;
    Heard &h = m_heard[0];
    if (m_active && h.id == m_active->section.id) {
        // Time heard from now on adds to what was heard before.
        h.anchorNs = m_output->timelineNanoseconds() - h.pushedNs;
        h.epoch = m_epoch;
        // What comes next fades in (a resume, or after an output that failed).
        if (m_active->framesIn > 0)
            m_active->fadeInStart = m_active->framesIn;
    }
    return true;
}

Clock::time_point SectionFeeder::checkWatches()
{
    const Clock::time_point now = Clock::now();
    Clock::time_point nearest = Clock::time_point::max();
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        const std::shared_ptr<SectionSource> source = it->source.lock();
        const bool reached =
            !source || source->stage() == SectionSource::Stage::Failed || int(source->stage()) >= int(it->stage);
        if (!reached && now >= it->deadline)
            source->failUnlessReached(it->stage);
        if (reached || now >= it->deadline) {
            it = m_watches.erase(it);
            continue;
        }
        nearest = std::min(nearest, it->deadline);
        ++it;
    }
    return nearest;
}
