/*
 * Measures how quickly sound starts and files load, both through the program's player clsMusic and
 * through a bare GStreamer playbin used as a baseline. Each timing is taken on one process-wide
 * clock and ends when a fakesink playing in real time is handed its first buffer holding a nonzero
 * byte. Warm figures use the file as it is, and cold ones drop the whole page cache first; the
 * never-opened figures give the file a new modification time and drop only its own pages. The
 * clsMusic figures pump the Qt event loop while they wait, since the player reports through it.
 */
#include "PlaybackFigures.h"

#include "FrameTableCache.h"
#include "Mp3FrameScanner.h"
#include "clsMusic.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <QFile>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>

namespace {

// Started on first use and never restarted, so every nanosecond value compared here (handoffs,
// start times, deadlines) shares one origin.
QElapsedTimer &benchClock()
{
    static QElapsedTimer c;
    if (!c.isValid())
        c.start();
    return c;
}

// A fake output playing in real time that notes when it is handed the first
// buffer after arm().
class Output
{
public:
    Output()
    {
        // With sync set, the sink holds each buffer until its time on the pipeline clock, so the
        // first handoff marks when sound would be heard rather than when it was decoded.
        m_sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(m_sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(m_sink, "handoff", G_CALLBACK(&Output::onHandoff), this);
    }
    GstElement *element() const { return m_sink; }
    // Only the first sounding buffer after arm is kept, because the handoff callback sets m_hitNs
    // only while it is -1.
    void arm() { m_hitNs = -1; }
    // Waits until nothing has been handed for a while: the fade of a stop
    // has played, and the next first buffer is the next section's.
    void waitQuiet() const
    {
        const qint64 until = benchClock().nsecsElapsed() + 5000000000LL;
        // Returns once 100 ms pass with no handoff, or after 5 s at most; m_lastNs is written on
        // the streaming thread, which is why it is atomic.
        while (benchClock().nsecsElapsed() - m_lastNs.load() < 100000000LL && benchClock().nsecsElapsed() < until)
            QThread::msleep(5);
    }
    qint64 hit() const { return m_hitNs.load(); }
    // Nanoseconds on the bench clock of the first buffer since arm(), or -1
    // when none came within five seconds.
    qint64 wait() const
    {
        const qint64 until = benchClock().nsecsElapsed() + 5000000000LL;
        while (m_hitNs.load() < 0 && benchClock().nsecsElapsed() < until)
            QThread::usleep(50);
        return m_hitNs.load();
    }

private:
    // A buffer of nothing but zeros (the output's lead of silence before a
    // stream) is no sound yet: the clock stops at the first real sample.
    static bool holdsSound(GstBuffer *buffer)
    {
        GstMapInfo map;
        // A buffer that cannot be mapped counts as sound, so the clock still stops.
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return true;
        bool sound = false;
        for (gsize i = 0; i < map.size && !sound; ++i)
            sound = map.data[i] != 0;
        gst_buffer_unmap(buffer, &map);
        return sound;
    }

    // Runs on the streaming thread: every handoff updates m_lastNs for waitQuiet, but only buffers
    // holding sound may set the hit.
    static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer self)
    {
        auto *me = static_cast<Output *>(self);
        const qint64 now = benchClock().nsecsElapsed();
        me->m_lastNs = now;
        if (!holdsSound(buffer))
            return;
        qint64 none = -1;
        // The compare-exchange writes now only while m_hitNs is still -1, so later buffers leave
        // the first time in place.
        me->m_hitNs.compare_exchange_strong(none, now);
    }

    GstElement *m_sink = nullptr;
    std::atomic<qint64> m_hitNs{-1};
    std::atomic<qint64> m_lastNs{0};
};

void touch(const QString &file, int run)
{
    // A new modification time: the file counts as one never seen before.
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    // The nanosecond field becomes the clock's microseconds plus run, so touches with different
    // run numbers differ even within one microsecond; both the access and the modification time
    // get this value.
    times[0].tv_nsec = (times[0].tv_nsec / 1000 + run) % 1000000000;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
}

// Drops this file's pages from the page cache, and no other file's.
bool dropPages(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    ::fdatasync(fd);
    // The fdatasync above writes dirty pages out first, because POSIX_FADV_DONTNEED cannot drop
    // pages that are still dirty.
    const bool dropped = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// A playbin with only the given flags value and the bench's Output as audio sink, used as the
// baseline without the program's player.
class BarePlaybin
{
public:
    BarePlaybin()
    {
        m_playbin = gst_element_factory_make("playbin", nullptr);
        g_object_set(m_playbin, "flags", 1u << 1, "audio-sink", m_output.element(), nullptr);
    }
    ~BarePlaybin()
    {
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        gst_object_unref(m_playbin);
    }
    Output &output() { return m_output; }
    void load(const QString &file)
    {
        // Resets to NULL before the new uri; PAUSED then prerolls, and get_state blocks for up to
        // 10 s until that finishes.
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        gchar *uri = gst_filename_to_uri(QFile::encodeName(file).constData(), nullptr);
        g_object_set(m_playbin, "uri", uri, nullptr);
        g_free(uri);
        gst_element_set_state(m_playbin, GST_STATE_PAUSED);
        gst_element_get_state(m_playbin, nullptr, nullptr, 10 * GST_SECOND);
    }
    double duration()
    {
        gint64 ns = 0;
        // The result is 0 when the query fails, since ns stays 0.
        gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns);
        return double(ns) / GST_SECOND;
    }
    void start(double position, bool accurate)
    {
        // The flush discards the prerolled data; ACCURATE makes the seek land at exactly position
        // instead of a nearby point, at extra cost.
        const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | (accurate ? GST_SEEK_FLAG_ACCURATE : 0));
        gst_element_seek_simple(m_playbin, GST_FORMAT_TIME, flags, gint64(position * GST_SECOND));
        // Waits for the flushing seek's preroll before playing, so PLAYING starts from the new
        // position.
        gst_element_get_state(m_playbin, nullptr, nullptr, 10 * GST_SECOND);
        gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    }
    void stop() { gst_element_set_state(m_playbin, GST_STATE_PAUSED); }

private:
    Output m_output;
    GstElement *m_playbin = nullptr;
};

// The first buffer after arm(), letting the window thread's events run
// meanwhile; -1 after five seconds without one.
qint64 waitWithEvents(const Output &output)
{
    const qint64 until = benchClock().nsecsElapsed() + 5000000000LL;
    // processEvents for at most 1 ms per pass keeps the window thread's queued events moving while
    // the sink is watched.
    while (output.hit() < 0 && benchClock().nsecsElapsed() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return output.hit();
}

// One section start at position: milliseconds from the load to the first
// buffer at the output (< 0 when none came), where the player says the
// section began, and the length it gave the file.
struct Start
{
    double ms = -1.0;
    double offset = 0.0;
    double duration = 0.0;
};

Start startOnce(Output &output, clsMusic &player, const QString &file, double position)
{
    Start out;
    // waitQuiet comes first so the fade of the previous stop is not taken for this start's first
    // buffer; the clock then starts before setFileName, so the load is counted.
    output.waitQuiet();
    output.arm();
    const qint64 t0 = benchClock().nsecsElapsed();
    player.setFileName(file);
    player.setPosition(position);
    // The section to play is 10 s long.
    player.setStopPosition(position + 10.0);
    player.Play();
    const qint64 hit = waitWithEvents(output);
    if (hit >= 0) {
        out.ms = (hit - t0) / 1e6;
        // The offset is how far the player's reported position is from the one asked for, read
        // right after the first sound.
        out.offset = qAbs(player.Position() - position);
        out.duration = player.duration();
    }
    player.StopPlaying();
    return out;
}

// Lets the window thread's events run until the player has the file.
void waitLoaded(const clsMusic &player)
{
    // Gives up after 10 s even if the player is still loading.
    const qint64 until = benchClock().nsecsElapsed() + 10000000000LL;
    while (player.isLoading() && benchClock().nsecsElapsed() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

}

namespace PlaybackFigures {

// output is declared first, so its sink exists when player is built from it, and player is
// destroyed before output.
struct Starter::Parts
{
    Output output;
    clsMusic player{output.element()};
};

Starter::Starter()
    : m_parts(new Parts)
{
}

Starter::~Starter()
{
    delete m_parts;
}

// Returns -1 both when the cache could not be dropped and when no sound came within five seconds.
double Starter::start(const QString &file, double position, bool cold)
{
    if (cold && !dropCaches())
        return -1.0;
    // The load and the seek report back through the window thread's bus
    // watch, as in the program.
    return startOnce(m_parts->output, m_parts->player, file, position).ms;
}

void prime(const QString &file)
{
    // Setting the file name starts the load; for a constant-bitrate MP3 nothing more is waited
    // for, and otherwise it polls for up to 60 s until the file's frame table shows up in the
    // cache.
    clsMusic player(gst_element_factory_make("fakesink", nullptr));
    player.setFileName(file);
    if (Mp3FrameScanner::probeFile(file).constantBitrate)
        return;
    const QString key = FrameTableCache::keyFor(file);
    const qint64 until = benchClock().elapsed() + 60000;
    while (!FrameTableCache::instance().find(key) && benchClock().elapsed() < until)
        QThread::msleep(5);
}

Samples sectionStart(const QString &file, double position, int runs, bool cold)
{
    Samples out;
    Starter starter;
    for (int i = 0; i < runs; ++i) {
        const double ms = starter.start(file, position, cold);
        // A cold run with no result ends the figure empty, while a warm run with no sound is
        // simply left out.
        if (cold && ms < 0)
            return Samples();
        if (ms >= 0)
            out.add(ms);
    }
    return out;
}

FirstStart firstSectionStart(const QString &file, double position, int runs)
{
    FirstStart out;
    Output output;
    clsMusic player(output.element());
    for (int i = 0; i < runs; ++i) {
        // The new modification time makes each start a first start for the file; prime afterwards
        // waits for its frame table to be built.
        touch(file, i + 1);
        const Start start = startOnce(output, player, file, position);
        if (start.ms >= 0) {
            out.times.add(start.ms);
            out.worstOffset = qMax(out.worstOffset, start.offset);
            out.duration = start.duration;
        }
        prime(file);
    }
    return out;
}

// Expects the three fields runFirstStart prints; a timeout or a line without exactly three fields
// leaves the result empty.
FirstStart firstStartInNewProcess(const QString &program, const QString &file, double position)
{
    FirstStart out;
    QProcess child;
    child.start(program, {QStringLiteral("--first-start"), file, QString::number(position)});
    if (!child.waitForFinished(60000))
        return out;
    // simplified collapses whitespace and the trailing newline, so a line like "12.3 0.004
    // 240.000" splits into three fields.
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (fields.size() != 3)
        return out;
    out.times.add(fields[0].toDouble());
    out.worstOffset = fields[1].toDouble();
    out.duration = fields[2].toDouble();
    return out;
}

int runFirstStart(const QString &file, double position)
{
    Output output;
    clsMusic player(output.element());
    const Start start = startOnce(output, player, file, position);
    // Exits with 1 when no sound came; otherwise it prints ms, offset and duration on one line.
    if (start.ms < 0)
        return 1;
    std::printf("%.1f %.3f %.3f\n", start.ms, start.offset, start.duration);
    return 0;
}

FirstStart neverOpenedStart(const QString &file, double position, int runs)
{
    FirstStart out;
    Output output;
    clsMusic player(output.element());
    for (int i = 0; i < runs; ++i) {
        touch(file, i + 101);
        // Only this file's pages are dropped, so only its reads go to the disk while other files
        // stay cached.
        if (!dropPages(file))
            return out;
        const Start start = startOnce(output, player, file, position);
        if (start.ms < 0)
            continue;
        out.times.add(start.ms);
        out.duration = start.duration;
        // Where it really began shows once the frames are counted.
        prime(file);
        // The offset here is the player's placement correction after priming, not the difference
        // in reported position that startOnce measures.
        out.worstOffset = qMax(out.worstOffset, qAbs(player.placementCorrection()));
    }
    return out;
}

Samples bareNeverOpenedStart(const QString &file, double position, int runs)
{
    Samples out;
    BarePlaybin bare;
    for (int i = 0; i < runs; ++i) {
        touch(file, i + 201);
        if (!dropPages(file))
            return out;
        // Armed before the load, so the time covers the load, the seek and the preroll.
        bare.output().arm();
        const qint64 t0 = benchClock().nsecsElapsed();
        bare.load(file);
        bare.start(position, true);
        const qint64 hit = bare.output().wait();
        if (hit >= 0)
            out.add((hit - t0) / 1e6);
        bare.stop();
    }
    return out;
}

Samples bareStart(const QString &file, double position, int runs, bool accurate, bool cold)
{
    Samples out;
    BarePlaybin bare;
    for (int i = 0; i < runs; ++i) {
        if (cold && !dropCaches())
            return Samples();
        bare.output().arm();
        const qint64 t0 = benchClock().nsecsElapsed();
        bare.load(file);
        bare.start(position, accurate);
        const qint64 hit = bare.output().wait();
        if (hit >= 0)
            out.add((hit - t0) / 1e6);
        bare.stop();
    }
    return out;
}

Samples load(const QString &file, int runs, bool cold)
{
    Samples out;
    // The sink is never played, so each run times setFileName until isLoading clears, plus the
    // duration read.
    clsMusic player(gst_element_factory_make("fakesink", nullptr));
    for (int i = 0; i < runs; ++i) {
        if (cold && !dropCaches())
            return Samples();
        const qint64 t0 = benchClock().nsecsElapsed();
        player.setFileName(file);
        waitLoaded(player);
        // volatile keeps the duration read from being optimised away.
        volatile double d = player.duration();
        (void)d;
        out.add((benchClock().nsecsElapsed() - t0) / 1e6);
    }
    return out;
}

Samples bareLoad(const QString &file, int runs, bool cold)
{
    Samples out;
    BarePlaybin bare;
    for (int i = 0; i < runs; ++i) {
        if (cold && !dropCaches())
            return Samples();
        const qint64 t0 = benchClock().nsecsElapsed();
        // load already waits for preroll, so this times the switch to PAUSED and the duration
        // query.
        bare.load(file);
        volatile double d = bare.duration();
        (void)d;
        out.add((benchClock().nsecsElapsed() - t0) / 1e6);
    }
    return out;
}

}
