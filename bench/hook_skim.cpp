// A skim of songs of known structure with "Start at the Hook" on, recorded:
// the real player into a capture sink in real time, the sequencer, the start
// chooser with the hook analysis ahead (list order, the next files). For
// each section: where it started, whether that lies in a chorus, whether
// the hook was known, and how the chroma of the recording's first seconds
// compares with the song's own chorus and verse. Run by hand:
//   hook_skim [songs] [sections] [seconds] [wav to write]

#include "Hooks.h"
#include "ListeningStore.h"
#include "Options.h"
#include "PlayList.h"
#include "SectionSequencer.h"
#include "SectionStarts.h"
#include "SongMaker.h"
#include "SoundProbe.h"
#include "SystemRandomSource.h"
#include "ChromaFeatures.h"
#include "clsMusic.h"
#include "settings/SettingsStore.h"
#include "support/AudioCapture.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

struct Host : SequencerHost
{
    QString seconds;
    QTimer *timer = nullptr;
    std::function<void(const QString &)> started;
    PlayMode playMode() const override { return PlayMode::InOrder; }
    QString secondsText() const override { return seconds; }
    void enableSectionTimer() override { timer->start(); }
    void onSectionStarted(const QString &path, bool) override { started(path); }
};

// The chroma frames (0.5 s each) of mono samples from `from` to `to` seconds.
std::vector<ChromaFeatures::Chroma> chromaFrames(const std::vector<float> &mono, int rate, double from, double to)
{
    ChromaFeatures f(rate);
    const qsizetype a = qsizetype(from * rate), b = qMin<qsizetype>(qsizetype(to * rate), qsizetype(mono.size()));
    if (b > a)
        f.feed(mono.data() + a, b - a);
    f.finish();
    std::vector<ChromaFeatures::Chroma> out;
    for (qsizetype i = 0; i < f.frames(); ++i)
        out.push_back(f.chroma(i));
    return out;
}

double dot(const ChromaFeatures::Chroma &a, const ChromaFeatures::Chroma &b)
{
    double s = 0;
    for (int c = 0; c < 12; ++c)
        s += double(a[size_t(c)]) * double(b[size_t(c)]);
    return s;
}

// Where in the song the recorded frames match best (the mean correlation of
// the frames in a row), on the song's half-second grid.
std::pair<double, double> bestMatch(const std::vector<ChromaFeatures::Chroma> &song,
                                    const std::vector<ChromaFeatures::Chroma> &heard)
{
    double best = -2.0;
    size_t at = 0;
    for (size_t i = 0; i + heard.size() <= song.size(); ++i) {
        double sum = 0;
        for (size_t j = 0; j < heard.size(); ++j)
            sum += dot(song[i + j], heard[j]);
        sum /= double(heard.size());
        if (sum > best) {
            best = sum;
            at = i;
        }
    }
    return {double(at) * ChromaFeatures::FrameSeconds, best};
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int songs = argc > 1 ? atoi(argv[1]) : 8;
    const int sections = argc > 2 ? atoi(argv[2]) : 12;
    const int seconds = argc > 3 ? atoi(argv[3]) : 6;
    const QString wav = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    TestHome home;

    std::vector<SongMaker::Song> plans;
    QStringList paths;
    for (int i = 0; i < songs; ++i) {
        plans.push_back(SongMaker::plan(unsigned(100 + i)));
        const QString path = home.makeDir(QStringLiteral("songs")) + QStringLiteral("/song%1.mp3").arg(i + 1);
        if (!SongMaker::writeMp3(plans.back(), path)) {
            std::fprintf(stderr, "lame failed\n");
            return 1;
        }
        paths.append(path);
        std::printf("%s: %s\n", qPrintable(path.section(u'/', -1)), qPrintable(SongMaker::describe(plans.back())));
    }
    std::fflush(stdout);

    SettingsStore settings;
    Options options(settings);
    options.setStartAtHook(true);
    options.setSkipSilentStarts(true);
    ListeningStore listening;
    listening.open();
    Hooks hooks(listening);
    SystemRandomSource random;
    SectionStarts starts(options, hooks, random, &SoundProbe::firstSound);
    CaptureSink capture(true);
    clsMusic player(capture.element());
    player.setVolume(0);
    PlayList playList;
    playList.replace(paths);
    RecordingMessageBoxes boxes;
    QTimer timer;
    timer.setInterval(100);
    Host host;
    host.seconds = QString::number(seconds);
    host.timer = &timer;

    struct Heard
    {
        int song;
        double start;
        double end;
        bool known;
        qsizetype frames; // where it begins in the recording
    };
    std::vector<Heard> heard;
    SectionSequencer sequencer(player, playList, random, boxes, host);
    sequencer.useStartChooser(starts);
    QObject::connect(&timer, &QTimer::timeout, [&] { sequencer.tmrTimer_Timer(); });
    qsizetype recorded = 0;
    host.started = [&](const QString &path) {
        const int song = int(paths.indexOf(path));
        const double start = sequencer.sectionStart();
        const std::optional<std::vector<double>> hook = hooks.starts(path);
        const bool known = hook && std::find(hook->begin(), hook->end(), start) != hook->end();
        heard.push_back({song, start, double(sequencer.sectionEnd()), known, recorded});
        recorded += qsizetype(std::llround((double(sequencer.sectionEnd()) - start) * 44100.0));
        hooks.lookAhead(playList, playList.current());
        if (int(heard.size()) > sections) {
            sequencer.endRun();
            player.StopPlaying();
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        }
    };
    hooks.lookAhead(playList, 0);
    sequencer.holdCurrentItem();
    QTimer::singleShot(0, [&] { sequencer.PlayTheFile(false, false); });
    app.exec();

    const std::vector<float> stereo = capture.samples();
    const int rate = capture.rate();
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    if (!wav.isEmpty())
        SongMaker::writeWav(wav, mono, rate);

    // The recording's first seconds of each section, looked up in the song:
    // where they match best, and whether that lies in a chorus.
    constexpr double LookedAt = 3.0;
    int inChorus = 0, known = 0, heardInChorus = 0;
    heard.resize(size_t(qMin<qsizetype>(qsizetype(heard.size()), sections)));
    std::printf("\nsection  song  start    end  hook known  in chorus  recording found at  match  in chorus\n");
    for (size_t k = 0; k < heard.size(); ++k) {
        const Heard &h = heard[k];
        const SongMaker::Song &song = plans[size_t(h.song)];
        const std::vector<float> own = SongMaker::render(song, 11025);
        const double at = double(h.frames) / rate;
        const std::pair<double, double> found =
            bestMatch(chromaFrames(own, 11025, 0.0, song.seconds), chromaFrames(mono, rate, at, at + LookedAt));
        const bool in = song.inChorus(h.start);
        const bool foundIn = song.inChorus(found.first + 0.25);
        inChorus += in;
        known += h.known;
        heardInChorus += foundIn;
        std::printf("%7zu  %4d  %5.1f  %5.1f  %10s  %9s  %18.1f  %5.2f  %9s\n", k + 1, h.song + 1, h.start, h.end,
                    h.known ? "yes" : "no", in ? "yes" : "no", found.first, found.second, foundIn ? "yes" : "no");
    }
    std::printf("\n%d sections: %d at a known hook, %d starting in a chorus; the recording's first %.0f s found in a "
                "chorus for %d; %d boxes\n",
                int(heard.size()), known, inChorus, LookedAt, heardInChorus, int(boxes.shown.size()));

    // What a silence check costs where a command waits for it: the probe
    // from a start in sound, as after a click (wall time, this machine's load).
    std::vector<double> probeMs;
    for (int i = 0; i < 20; ++i) {
        const QString &path = paths[i % paths.size()];
        const auto t0 = std::chrono::steady_clock::now();
        SoundProbe::firstSound(path, 30.0 + i, 60.0 + i, t0 + std::chrono::seconds(2));
        probeMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(probeMs.begin(), probeMs.end());
    std::printf("silence probe after a command: median %.1f ms, worst %.1f ms of %zu\n", probeMs[probeMs.size() / 2],
                probeMs.back(), probeMs.size());
    return 0;
}
