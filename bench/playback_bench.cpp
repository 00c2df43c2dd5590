// How quickly a section starts and how late its end is noticed, on the real
// player (playbin into a fake output that plays in real time), the real
// sequencer and the window's 100 ms section timer.
//
// Section start: from the moment PlayTheFile begins to the moment the output
// is handed the first buffer at the section's start.
// End noticed late: from the moment the output has played up to the section
// end (the end of the file when the end was rounded past it) to the moment
// the next PlayTheFile begins.

#include "PlayList.h"
#include "SectionSequencer.h"
#include "SystemRandomSource.h"
#include "clsMusic.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ToneFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <gst/gst.h>
#include <mutex>
#include <vector>

namespace {

// One buffer reaching the fake output: its wall time in ns on the run's clock, and its PTS in
// seconds, or -1 when the buffer has none.
struct Handoff
{
    qint64 wallNs;
    double pts;
};

// The fake output, noting when each buffer is handed to it.
class OutputClock
{
public:
    // The clock is held by reference, so the timer must outlive this object; sharing it lets
    // handoff times be compared directly with section entry times.
    explicit OutputClock(const QElapsedTimer &clock)
        : m_clock(clock)
    {
        m_sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(m_sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
        // The handoff signal fires on a streaming thread, not the event loop's, which is why every
        // access to the list takes the mutex.
        g_signal_connect(m_sink, "handoff", G_CALLBACK(&OutputClock::onHandoff), this);
    }
    GstElement *element() const { return m_sink; }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handoffs.clear();
    }
    // Returns a copy taken under the lock, so the caller can walk it while the streaming thread
    // keeps appending.
    std::vector<Handoff> handoffs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handoffs;
    }

private:
    static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer self)
    {
        auto *me = static_cast<OutputClock *>(self);
        const qint64 now = me->m_clock.nsecsElapsed();
        const double pts = GST_BUFFER_PTS_IS_VALID(buffer) ? double(GST_BUFFER_PTS(buffer)) / double(GST_SECOND) : -1.0;
        std::lock_guard<std::mutex> lock(me->m_mutex);
        // The list is capped at 4096 entries and later buffers are dropped; closeSection only
        // needs the first buffer near the section's start.
        if (me->m_handoffs.size() < 4096)
            me->m_handoffs.push_back({now, pts});
    }

    const QElapsedTimer &m_clock;
    GstElement *m_sink = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Handoff> m_handoffs;
};

// entryNs is when PlayTheFile began, and start and end are positions in the file in seconds.
// firstAudioNs and endNoticedLateNs stay -1 when no buffer at the start was seen.
struct Section
{
    QString kind;
    qint64 entryNs = 0;
    double start = 0.0;
    double end = 0.0; // where the output runs out: the section end or the file's end
    qint64 firstAudioNs = -1;
    double firstPts = 0.0;
    qint64 endNoticedLateNs = -1;
};

class BenchHost : public SequencerHost
{
public:
    std::function<void()> onEntry;
    std::function<void()> onMarked;
    QTimer *sectionTimer = nullptr;

    PlayMode playMode() const override { return PlayMode::Random; }
    // PlayTheFile reads the seconds before anything else it does.
    QString secondsText() const override
    {
        // PlayTheFile calls this first, so it serves as the entry marker for each section.
        if (onEntry)
            onEntry();
        return QStringLiteral("1");
    }
    void enableSectionTimer() override
    {
        // Starting only when idle avoids restarting a running timer, which would push back its
        // next tick.
        if (!sectionTimer->isActive())
            sectionTimer->start();
    }
    void onSectionStarted(const QString &, bool) override
    {
        if (onMarked)
            onMarked();
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

struct Run
{
    std::vector<Section> sections;
};

// Builds a fresh player, sequencer and timer for each run, and spins an event loop until count
// sections have been measured.
Run runSections(const QStringList &files, const QHash<QString, QString> &kinds, int count, bool useEndOfStream)
{
    QElapsedTimer clock;
    clock.start();
    OutputClock output(clock);
    clsMusic player(output.element());
    PlayList playList;
    playList.replace(files);
    SystemRandomSource random;
    RecordingMessageBoxes boxes;
    BenchHost host;
    QTimer sectionTimer;
    sectionTimer.setInterval(100);
    host.sectionTimer = &sectionTimer;
    SectionSequencer sequencer(player, playList, random, boxes, host);
    // With useEndOfStream false the player gets an empty event set, so only the timer can notice a
    // section's end.
    if (!useEndOfStream)
        player.setEvents({});
    QObject::connect(&sectionTimer, &QTimer::timeout, [&] { sequencer.tmrTimer_Timer(); });

    Run run;
    QEventLoop loop;
    const bool verbose = qEnvironmentVariableIsSet("TESSALOOP_BENCH_VERBOSE");
    bool finished = false;
    // The first handoff after entry whose PTS is within 0.1 s of the section start marks first
    // audio. The end's wall time is then extrapolated at real-time playback. For example, first
    // audio at PTS 30.0 s and wall time 5.000 s, with the end at 31.0 s, puts the end at 6.000 s;
    // a next entry at 6.015 s counts as 15 ms late.
    const auto closeSection = [&](qint64 nextEntryNs) {
        // At the very first entry there is no section to close.
        if (run.sections.empty())
            return;
        Section &s = run.sections.back();
        for (const Handoff &h : output.handoffs()) {
            if (h.wallNs >= s.entryNs && h.pts >= 0 && qAbs(h.pts - s.start) < 0.1) {
                s.firstAudioNs = h.wallNs;
                s.firstPts = h.pts;
                break;
            }
        }
        if (verbose)
            std::printf("  %-22s start %8.3f end %8.3f first pts %8.3f after %6.1f ms\n", qPrintable(s.kind), s.start,
                        s.end, s.firstPts, (s.firstAudioNs - s.entryNs) / 1e6);
        // Without a matching buffer the lateness stays -1, and report leaves the section out.
        if (s.firstAudioNs >= 0) {
            const qint64 endWall = s.firstAudioNs + qint64((s.end - s.firstPts) * 1e9);
            s.endNoticedLateNs = nextEntryNs - endWall;
        }
    };
    // The count check comes after the close, so the entry after the count-th section still
    // measures that section before quitting the loop.
    host.onEntry = [&] {
        const qint64 now = clock.nsecsElapsed();
        closeSection(now);
        if (int(run.sections.size()) == count) {
            finished = true;
            loop.quit();
            return;
        }
        // Clearing here leaves only this section's buffers in the list, and the 4096 cap counts
        // from this point.
        output.clear();
        Section s;
        s.entryNs = now;
        run.sections.push_back(s);
    };
    host.onMarked = [&] {
        // Sections started after the loop was asked to quit are not recorded.
        if (finished)
            return;
        Section &s = run.sections.back();
        s.kind = kinds.value(player.fileName());
        s.start = player.Position();
        // The end is clipped to the file's duration, since the sequencer's end may lie past it.
        s.end = qMin(double(sequencer.sectionEnd()), player.duration());
    };

    // Queued so that PlayTheFile first runs inside loop.exec(), where loop.quit() can take effect.
    QTimer::singleShot(0, [&] { sequencer.PlayTheFile(false, false); });
    loop.exec();
    // Playback is stopped before the output, sequencer and player go out of scope.
    player.StopPlaying();
    return run;
}

void report(const char *title, const Run &run, bool withStarts)
{
    std::printf("\n%s (%zu sections)\n", title, run.sections.size());
    QStringList kinds;
    for (const Section &s : run.sections)
        if (!kinds.contains(s.kind))
            kinds.append(s.kind);
    // The empty kind stands for all sections and is reported first; the other kinds follow in the
    // order they first appeared.
    kinds.prepend(QString());
    for (const QString &kind : kinds) {
        std::vector<double> starts, lates, offsets;
        for (const Section &s : run.sections) {
            if (!kind.isEmpty() && s.kind != kind)
                continue;
            if (s.firstAudioNs >= 0) {
                starts.push_back((s.firstAudioNs - s.entryNs) / 1e6);
                offsets.push_back(qAbs(s.firstPts - s.start) * 1e3);
            }
            // Lateness is taken only from sections whose first audio was found, the same set as
            // the starts.
            if (s.firstAudioNs >= 0)
                lates.push_back(s.endNoticedLateNs / 1e6);
        }
        const QByteArray label = (kind.isEmpty() ? QStringLiteral("all") : kind).toUtf8();
        if (withStarts)
            std::printf("  %-28s start  median %6.1f ms  worst %6.1f ms   first audio off target by at most "
                        "%.1f ms (n=%zu)\n",
                        label.constData(), percentile(starts, 0.5), percentile(starts, 1.0), percentile(offsets, 1.0),
                        starts.size());
        std::printf("  %-28s end noticed late  median %6.1f ms  p95 %6.1f ms  worst %6.1f ms\n", label.constData(),
                    percentile(lates, 0.5), percentile(lates, 0.95), percentile(lates, 1.0));
    }
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    gst_init(&argc, &argv);
    // Taken from the first argument, with a minimum of 5 (a non-number gives 0 and so 5), or 50
    // without one.
    const int sections = argc > 1 ? qMax(5, atoi(argv[1])) : 50;

    QTemporaryDir dir;
    struct Made
    {
        const char *name;
        const char *kind;
        double seconds;
        bool (*make)(const QString &, double, int);
    };
    const Made made[] = {
        {"cbr-200s.mp3", "CBR, no header", 200.0, &ToneFiles::makeMp3},
        {"vbr-240s.mp3", "VBR, Xing header", 240.0, &ToneFiles::makeVbrMp3},
        {"vbr-300s-bare.mp3", "VBR, header removed", 300.0, &ToneFiles::makeMp3WithoutHeader},
    };
    QStringList files;
    QHash<QString, QString> kinds;
    std::printf("making test files...\n");
    for (const Made &m : made) {
        const QString path = dir.filePath(QLatin1String(m.name));
        // If any file cannot be made, the bench exits with status 1 before any run.
        if (!m.make(path, m.seconds, 440)) {
            std::fprintf(stderr, "could not make %s with sox\n", m.name);
            return 1;
        }
        files.append(path);
        kinds.insert(path, QLatin1String(m.kind));
    }

    const Run withEnd = runSections(files, kinds, sections, true);
    report("Sections, end of stream noticed by the bus watch", withEnd, true);
    // The timer-only run uses half as many sections, at least 5, and its start times are not
    // reported.
    const Run timerOnly = runSections(files, kinds, qMax(5, sections / 2), false);
    report("For comparison: the 100 ms section timer alone", timerOnly, false);
    std::printf("\nGoals: start median < 30 ms, worst < 100 ms; end noticed late p95 < 20 ms.\n");
    return 0;
}
