/*
 * Measures, from a recording of the benchmark's sound server, what the real player and sequencer
 * produce. seams plays tone sections in order, finds level dips and compares each cut's
 * high-frequency energy and digital silence with the steady tone's. commands times from a
 * transport command to the first onset that MonitorRecorder hears, with paplay as a reference.
 * searchStalls edits the seconds text in shuffled orders while timers drive the sequencer and
 * watch for the longest time the position stood still. Each builds its own Rig and runs Qt events
 * itself, so that queued player and sequencer work happens while it waits.
 */
#include "SeamFigures.h"

#include "PlayList.h"
#include "SectionSequencer.h"
#include "SoundServer.h"
#include "SystemRandomSource.h"
#include "clsMusic.h"
#include "support/RecordingMessageBoxes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <random>
#include <cmath>
#include <complex>
#include <cstdio>

namespace SeamFigures {

namespace {

// TESSALOOP_BENCH_RECORDING=file.raw keeps what the seam row recorded
// (16-bit stereo at 44.1 kHz, no header), to be listened to or looked at.
void keepRecording(const std::vector<qint16> &s)
{
    // Nothing is written when the variable is unset or empty, or when the file cannot be opened.
    // Samples go out in the machine's byte order.
    const QString path = qEnvironmentVariable("TESSALOOP_BENCH_RECORDING");
    if (path.isEmpty())
        return;
    if (FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb")) {
        std::fwrite(s.data(), sizeof(qint16), s.size(), f);
        std::fclose(f);
    }
}

constexpr int Rate = MonitorRecorder::Rate;

// started counts onSectionStarted calls, which the waits and figures read; seconds is the text the
// sequencer reads. enableSectionTimer does nothing, so searchStalls calls tmrTimer_Timer from its
// own timer.
class Host : public SequencerHost
{
public:
    PlayMode mode = PlayMode::InOrder;
    QString seconds = QStringLiteral("1");
    int started = 0;
    PlayMode playMode() const override { return mode; }
    QString secondsText() const override { return seconds; }
    void enableSectionTimer() override {}
    void onSectionStarted(const QString &, bool) override { ++started; }
};

// The real player and sequencer, playing through the sound server.
struct Rig
{
    // Members are built in declaration order with the sequencer last, so the objects it is handed
    // already exist. The list is filled after that.
    explicit Rig(const QStringList &files)
        : sequencer(player, list, random, boxes, host)
    {
        list.replace(files);
    }
    // Lets the window thread's events run for a while.
    static void run(int ms)
    {
        // Each processEvents call is bounded to 5 ms, so the loop stops within about 5 ms of the
        // deadline.
        const qint64 until = benchNanoseconds() + qint64(ms) * 1000000;
        while (benchNanoseconds() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Returns whether count sections had started before the timeout.
    bool runUntilStarted(int count, int timeoutMs)
    {
        const qint64 until = benchNanoseconds() + qint64(timeoutMs) * 1000000;
        while (host.started < count && benchNanoseconds() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return host.started >= count;
    }

    clsMusic player{QStringLiteral("pulsesink")};
    PlayList list;
    SystemRandomSource random;
    RecordingMessageBoxes boxes;
    Host host;
    SectionSequencer sequencer;
};

// Energy above 6 kHz of a Hann-windowed stretch of 1024 frames (left).
double highEnergy(const std::vector<qint16> &s, qint64 centre)
{
    constexpr int N = 1024;
    const int first = int(std::ceil(6000.0 * N / Rate));
    const qint64 from = centre - N / 2;
    if (from < 0 || size_t(2 * (from + N)) > s.size())
        return -1.0;
    std::vector<double> x(N);
    for (int n = 0; n < N; ++n)
        x[size_t(n)] = s[size_t(2 * (from + n))] / 32768.0 * (0.5 - 0.5 * std::cos(2 * M_PI * n / N));
    double energy = 0.0;
    for (int k = first; k < N / 2; ++k) {
        std::complex<double> sum;
        for (int n = 0; n < N; ++n)
            sum += x[size_t(n)] * std::polar(1.0, -2 * M_PI * k * n / N);
        energy += std::norm(sum);
    }
    return energy;
}

struct Dip
{
    qint64 from;
    qint64 to;
};

// Stretches whose level falls under half the steady tone's, in 1 ms blocks:
// the cuts. The first one lies before the sound, the last after it.
std::vector<Dip> dips(const std::vector<qint16> &s)
{
    // Block is 44 frames (44100 / 1000). Levels are the RMS of the left channel per block. The
    // threshold is half the median of blocks louder than 0.02. For example, a median of 0.3 gives
    // 0.15, and low blocks 10 to 12 join into one dip from frame 440 to 572.
    constexpr int Block = Rate / 1000;
    const qint64 blocks = qint64(s.size() / 2) / Block;
    std::vector<double> level(static_cast<size_t>(blocks));
    for (qint64 b = 0; b < blocks; ++b) {
        double sum = 0.0;
        for (int i = 0; i < Block; ++i) {
            const double v = s[size_t(2 * (b * Block + i))] / 32768.0;
            sum += v * v;
        }
        level[size_t(b)] = std::sqrt(sum / Block);
    }
    std::vector<double> loud;
    for (double l : level)
        if (l > 0.02)
            loud.push_back(l);
    // A recording with no block above 0.02 has no cuts.
    if (loud.empty())
        return {};
    std::nth_element(loud.begin(), loud.begin() + qsizetype(loud.size() / 2), loud.end());
    const double half = loud[loud.size() / 2] / 2;
    std::vector<Dip> out;
    bool wasLow = false;
    for (qint64 b = 0; b < blocks; ++b) {
        const bool low = level[size_t(b)] < half;
        if (low && (!wasLow || out.empty()))
            out.push_back({b * Block, (b + 1) * Block});
        else if (low)
            out.back().to = (b + 1) * Block;
        wasLow = low;
    }
    return out;
}

// Longest run of frames with both channels exactly 0 in [from, to), clamped to the recording's
// start and end; the result is in frames.
qsizetype silentFrames(const std::vector<qint16> &s, qint64 from, qint64 to)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (qint64 f = qMax<qint64>(0, from); f < to && size_t(2 * f + 1) < s.size(); ++f) {
        run = s[size_t(2 * f)] == 0 && s[size_t(2 * f + 1)] == 0 ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return longest;
}

}

Seams seams(const SoundServer &server, const QStringList &toneFiles, int seams)
{
    Seams out;
    // 100 ms latency, so a long recording does not lose frames.
    MonitorRecorder recorder(server, 100);
    if (!recorder.ok())
        return out;
    Rig rig(toneFiles);
    // The player settles before the recording is cleared, so the samples start close to play.
    Rig::run(300);
    recorder.clear();
    rig.sequencer.PlayTheFile(false, false);
    // Allows 5 s for each of the seams + 1 sections.
    const bool all = rig.runUntilStarted(seams + 1, 5000 * (seams + 1));
    // The seam into the last section is heard before the stop.
    Rig::run(400);
    rig.player.StopPlaying();
    recorder.waitQuiet(300);
    const std::vector<qint16> s = recorder.samples();
    keepRecording(s);
    const std::vector<Dip> cuts = dips(s);
    if (qEnvironmentVariableIsSet("TESSALOOP_BENCH_VERBOSE"))
        std::printf("started %d of %d, %zu cuts in %.1f s recorded\n", rig.host.started, seams + 1, cuts.size(),
                    s.size() / 2.0 / Rate);
    // At least three cuts are needed: one before the sound, one seam and one after. Otherwise
    // everything stays 0.
    if (!all || cuts.size() < 3)
        return out;
    out.recordedSeconds = double(s.size() / 2) / Rate;
    // Every dip between the sound's start and its end: a seam, or a place
    // where the output ran dry.
    const qint64 around = Rate / 50; // 20 ms either side
    // The steady tone's energy is the median over the midpoints between consecutive cuts, inside
    // the sections.
    std::vector<double> steady;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double e = highEnergy(s, (cuts[i].to + cuts[i + 1].from) / 2);
        if (e > 0.0)
            steady.push_back(e);
    }
    std::sort(steady.begin(), steady.end());
    const double steadyEnergy = steady.empty() ? 0.0 : steady[steady.size() / 2];
    // Every inner dip counts in out.seams, dropouts included. Silence is searched over the dip
    // widened by 882 frames on each side. For example, a cut with 10 times the steady energy gives
    // +10 dB.
    for (size_t i = 0; i < cuts.size(); ++i) {
        if (i > 0 && i + 1 < cuts.size()) {
            ++out.seams;
            out.silenceMs.add(1000.0 * double(silentFrames(s, cuts[i].from - around, cuts[i].to + around)) / Rate);
        }
        // The first cut in is where the sound starts, the last cut out where it ends.
        const qint64 centre = i == 0 ? cuts[i].to : i + 1 == cuts.size() ? cuts[i].from : (cuts[i].from + cuts[i].to) / 2;
        const double e = highEnergy(s, centre);
        if (e > 0.0 && steadyEnergy > 0.0)
            out.clickDb.add(10.0 * std::log10(e / steadyEnergy));
        if (qEnvironmentVariableIsSet("TESSALOOP_BENCH_VERBOSE"))
            std::printf("cut %zu at %.3f s: dip %.1f ms, silence %.2f ms, %.1f dB\n", i, centre / double(Rate),
                        (cuts[i].to - cuts[i].from) * 1000.0 / Rate,
                        out.silenceMs.empty() ? 0.0 : out.silenceMs.ms.back(),
                        out.clickDb.empty() ? 0.0 : out.clickDb.ms.back());
    }
    // The sections started were joined at started - 1 seams; every other
    // dip inside the sound is a dropout (one next to a seam joins its dip
    // and is not seen).
    out.dropouts = qMax(0, out.seams - (rig.host.started - 1));
    return out;
}

Commands commands(const SoundServer &server, const QString &silentFile, const QString &toneFile,
                  const QString &toneWav, int runs)
{
    Commands out;
    // A 5 ms latency keeps arrival times close.
    MonitorRecorder recorder(server, 5);
    if (!recorder.ok())
        return out;
    // Waiting for 300 ms of quiet first lets the recorder take the next sound as a new onset after
    // its 50 ms gap. The command's first onset is then polled with events running, for up to 5 s.
    // A miss adds no sample, so a figure can hold fewer than runs values.
    const auto timed = [&](Samples &into, const std::function<void()> &command) {
        recorder.waitQuiet(300);
        const qint64 t0 = benchNanoseconds();
        command();
        const qint64 heard = [&] {
            // The window thread's events run meanwhile, as in the program.
            const qint64 until = t0 + 5000000000LL;
            while (benchNanoseconds() < until) {
                const qint64 at = recorder.firstOnsetAfter(t0, 0);
                if (at >= 0)
                    return at;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            return qint64(-1);
        }();
        if (heard >= 0)
            into.add((heard - t0) / 1e6);
    };
    for (int r = 0; r < runs; ++r) {
        // paplay is started detached, and 1.2 s of events pass before the next measurement.
        timed(out.paplay, [&] { QProcess::startDetached(QStringLiteral("paplay"), {toneWav}); });
        Rig::run(1200);

        // Next: the silent section plays, the tone is prepared to follow.
        {
            // Each Rig lives only inside its block, so its player is gone before the next case
            // starts.
            Rig rig({silentFile, toneFile});
            rig.host.seconds = QStringLiteral("5");
            rig.sequencer.PlayTheFile(false, false);
            Rig::run(800);
            timed(out.next, [&] {
                rig.sequencer.transportCommandGiven();
                rig.sequencer.PlayTheFile(false, true);
            });
            rig.player.StopPlaying();
            Rig::run(200);
        }
        // Previous in list order: the tone is not the prepared one; it loads.
        {
            Rig rig({toneFile, silentFile});
            rig.host.seconds = QStringLiteral("5");
            rig.sequencer.playNext(2);
            rig.sequencer.PlayTheFile(false, false);
            Rig::run(800);
            timed(out.previous, [&] {
                rig.sequencer.transportCommandGiven();
                rig.sequencer.PlayTheFile(true, true);
            });
            rig.player.StopPlaying();
            Rig::run(200);
        }
        // Start from stopped: the file loads.
        {
            Rig rig({toneFile});
            rig.host.seconds = QStringLiteral("5");
            // Timed from PlayTheFile on a stopped player to the first sound heard.
            timed(out.start, [&] { rig.sequencer.PlayTheFile(false, false); });
            rig.player.StopPlaying();
            Rig::run(200);
        }
    }
    return out;
}

StallSearch searchStalls(const QStringList &files, int sequences, int editMs, quint32 seed)
{
    StallSearch out;
    Rig rig(files);
    QTimer tick;
    tick.setInterval(100);
    // Ticks every 100 ms in place of the host's section timer, which Host leaves off.
    QObject::connect(&tick, &QTimer::timeout, [&] { rig.sequencer.tmrTimer_Timer(); });
    tick.start();
    rig.host.seconds = QStringLiteral("0");
    rig.sequencer.PlayTheFile(false, false);
    // A fixed seed gives the same shuffles and the same Next draws on every run.
    std::mt19937 draw(seed);
    QStringList edits{QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("2.5"), QStringLiteral("99999"),
                      QStringLiteral("5")};
    QStringList recent;
    double stillAt = -1.0;
    QString stillFile;
    qint64 stillSince = benchNanoseconds();
    // Every 50 ms, the still-since time is reset when the position or file moved, the sequencer is
    // not running, or the player is not Playing. Otherwise the stretch since then is measured; for
    // example, 0.4 s with an unchanged position records 0.4, together with the recent edits and
    // the player's state.
    const auto watch = [&] {
        const double p = rig.player.Position();
        const QString f = rig.player.fileName();
        const qint64 now = benchNanoseconds();
        if (p != stillAt || f != stillFile || !rig.sequencer.isRunning()
            || rig.player.State() != Player::Playing) {
            stillAt = p;
            stillFile = f;
            stillSince = now;
            return;
        }
        const double still = double(now - stillSince) / 1e9;
        if (still > out.longestStillSeconds) {
            out.longestStillSeconds = still;
            out.before = recent;
            out.stillState = QStringLiteral("%1 at %2 s, %3, seconds \"%4\"")
                                 .arg(QFileInfo(f).fileName())
                                 .arg(p, 0, 'f', 3)
                                 .arg(rig.player.isLoading() ? QStringLiteral("loading") : QStringLiteral("loaded"))
                                 .arg(rig.host.seconds);
        }
    };
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, watch);
    watcher.start();
    // Each sequence makes six edits: "0", then the five texts shuffled. After each edit, events
    // run for editMs, and roughly one in four edits is followed by a Next.
    for (int n = 0; n < sequences; ++n) {
        std::shuffle(edits.begin(), edits.end(), draw);
        // Back to short sections first, so every order runs at 0.25 s.
        QStringList sequence{QStringLiteral("0")};
        sequence += edits;
        for (const QString &text : std::as_const(sequence)) {
            rig.host.seconds = text;
            rig.sequencer.secondsTextChanged();
            recent.append(text);
            // Only the latest dozen entries are kept, as the context of a stall.
            if (recent.size() > 12)
                recent.removeFirst();
            ++out.edits;
            Rig::run(editMs);
            // Now and then a Next, as the listener would give.
            if (draw() % 4 == 0) {
                rig.sequencer.transportCommandGiven();
                rig.sequencer.PlayTheFile(false, true);
                recent.append(QStringLiteral("Next"));
            }
        }
        ++out.sequences;
    }
    // A stall still standing at the end counts up to now.
    watch();
    out.sections = rig.host.started;
    rig.player.StopPlaying();
    Rig::run(200);
    return out;
}

}
