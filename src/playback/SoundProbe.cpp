/*
 * Finds where sound begins in a file by giving it a SectionSource of its own on a private bus. The
 * probe waits for the source to load, positions it at `from` with no stop, and feeds each decoded
 * stereo float buffer to a SilentStart::Scanner until the scanner reports a run or the read passes
 * readTo. reached polls the source's stage between bus pops, while Wake lets empty takes sleep
 * until a streaming thread signals. Every wait is capped by the deadline and rechecks `stop`.
 */
#include "SoundProbe.h"

#include "SectionSource.h"
#include "SilenceRule.h"
#include "SilentStart.h"

#include <condition_variable>
#include <cstring>
#include <gst/gst.h>
#include <memory>
#include <mutex>

namespace SoundProbe {

namespace {

using Clock = std::chrono::steady_clock;

// Wakes from the source's streaming threads; shared, since they may call it
// after the probe has returned.
struct Wake
{
    std::mutex mutex;
    std::condition_variable cv;
    // Latches a signal that comes before the wait starts, so it is not lost; waitUntil clears it
    // after every wait, whether woken or timed out.
    bool woken = false;

    void signal()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            woken = true;
        }
        cv.notify_all();
    }
    void waitUntil(Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_until(lock, deadline, [this] { return woken; });
        woken = false;
    }
};

// Clamped at 0 once the deadline has passed, since GstClockTime is unsigned and a negative count
// would wrap to a huge wait.
GstClockTime remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
    return left > 0 ? GstClockTime(left) : 0;
}

// Waits for the source to report `stage` (or fail) on the bus.
bool reached(GstBus *bus, const SectionSource &source, SectionSource::Stage stage, Clock::time_point deadline,
             const std::atomic<bool> *stop)
{
    for (;;) {
        if (stop && stop->load())
            return false;
        const SectionSource::Stage now = source.stage();
        if (now == stage)
            return true;
        if (now == SectionSource::Stage::Failed)
            return false;
        // Each pop lasts at most 50 ms, so stop and the stage are rechecked even when no message
        // comes. With 120 ms left it waits 50; the popped message only serves as a wakeup and is
        // dropped.
        const GstClockTime left = qMin<GstClockTime>(remaining(deadline), 50 * GST_MSECOND);
        if (left == 0)
            return false;
        if (GstMessage *m = gst_bus_timed_pop_filtered(bus, left, GST_MESSAGE_APPLICATION))
            gst_message_unref(m);
    }
}

}

Answer firstSound(const QString &path, double from, double latest, Clock::time_point deadline,
                  const std::atomic<bool> *stop)
{
    Answer answer;
    // answer starts as Failed, which every early break below leaves in place.
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return answer;
    GstBus *bus = gst_bus_new();
    auto wake = std::make_shared<Wake>();
    // Id 1 is enough, as this bus carries this source alone; the lambda holds the Wake by
    // shared_ptr, so late calls stay valid.
    std::shared_ptr<SectionSource> source = SectionSource::open(path, 1, bus, [wake] { wake->signal(); });
    if (reached(bus, *source, SectionSource::Stage::Loaded, deadline, stop)) {
        // A stop at or before the start reads on to the end of the file.
        source->position(from, 0.0);
        if (reached(bus, *source, SectionSource::Stage::Positioned, deadline, stop)) {
            // A run beginning at `latest` is seen once SoundMilliseconds past it were read.
            const double readTo = qMax(latest, from + SilenceRule::LeadMilliseconds / 1000.0)
                + SilenceRule::SoundMilliseconds / 1000.0;
            std::unique_ptr<SilentStart::Scanner> scanner;
            double origin = from;
            int rate = 0;
            for (;;) {
                GstSample *sample = source->takeSample();
                if (!sample) {
                    // The stream ran out before readTo, so no run can begin in time.
                    if (source->ended()) {
                        answer.kind = Answer::Kind::NoneBy;
                        break;
                    }
                    if (Clock::now() >= deadline || (stop && stop->load()))
                        break;
                    // At most 50 ms, so the deadline and stop are rechecked even without a wake.
                    wake->waitUntil(qMin(deadline, Clock::now() + std::chrono::milliseconds(50)));
                    continue;
                }
                GstBuffer *buffer = gst_sample_get_buffer(sample);
                // The first sample fixes the rate and origin. origin is the first buffer's PTS,
                // which may lie before `from`; with no rate there is nothing to measure, and the
                // answer stays Failed.
                if (!scanner) {
                    GstCaps *caps = gst_sample_get_caps(sample);
                    if (caps && gst_caps_get_size(caps) > 0)
                        gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
                    if (rate <= 0 || !buffer) {
                        gst_sample_unref(sample);
                        break;
                    }
                    if (GST_BUFFER_PTS_IS_VALID(buffer))
                        origin = double(GST_BUFFER_PTS(buffer)) / double(GST_SECOND);
                    scanner = std::make_unique<SilentStart::Scanner>(2, rate);
                }
                GstMapInfo map;
                qint64 found = -1;
                if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    // Two floats make a frame, so 4096 bytes give 512 frames. found, like seen(),
                    // counts frames from the first buffer fed: origin 10.0 s, rate 44100 and found
                    // 22050 give 10.5 s.
                    found = scanner->feed(reinterpret_cast<const float *>(map.data),
                                          qint64(map.size / (2 * sizeof(float))));
                    gst_buffer_unmap(buffer, &map);
                }
                gst_sample_unref(sample);
                if (found >= 0) {
                    answer.kind = Answer::Kind::Sound;
                    answer.at = origin + double(found) / rate;
                    break;
                }
                // Later buffers are placed by frames counted, not by their own timestamps.
                if (origin + double(scanner->seen()) / rate >= readTo) {
                    answer.kind = Answer::Kind::NoneBy;
                    break;
                }
            }
        }
    }
    // Drops the probe's reference; the source's own thread takes the pipeline down, so a hung read
    // does not hold this return.
    source.reset();
    gst_object_unref(bus);
    return answer;
}

}
