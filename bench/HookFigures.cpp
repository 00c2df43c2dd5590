/*
 * Scores hook detection on generated songs whose chorus positions are known. For each seed,
 * measure makes the MP3 once under a name that carries SongVersion, then compares three kinds of
 * start against the choruses: HookAnalysis's hook starts, a start drawn uniformly, and the start
 * of the loudest SectionSeconds. Processor time for the whole process is taken around the plain
 * decode and around the analysis, then scaled per minute of audio. Shares are summed song by song
 * and divided by the number of songs analysed at the end.
 */
#include "HookFigures.h"

#include "HookAnalysis.h"
#include "LowRateDecoder.h"
#include "SongMaker.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace HookFigures {

namespace {

// Bumped whenever SongMaker makes other songs from the same seeds.
constexpr int SongVersion = 3;

double cpuMs()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    // User plus system time in milliseconds: 1 s and 250,000 µs of user time with 0 s and 500,000
    // µs of system time gives 1000 + 750 = 1750 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// The share of starts drawn uniformly over [0, d - s] that land in a chorus.
double uniformShare(const SongMaker::Song &song)
{
    // Starts range over [0, seconds - SectionSeconds], and each chorus counts only for the part
    // below that bound: for a 200 s song the span is 190, and choruses at 50–70 and 180–200 give
    // 20 + 10 = 30, a share of 30/190.
    const double span = song.seconds - SectionSeconds;
    double inside = 0.0;
    for (const SongMaker::Section &c : song.choruses())
        inside += std::max(0.0, std::min(c.end, span) - c.start);
    return span > 0 ? inside / span : 0.0;
}

// Decodes the file alone (the decode's cost) and finds where the loudest
// SectionSeconds begin, in steps of a tenth of a second.
double loudestStart(const QString &path, double *decodeMs)
{
    const double before = cpuMs();
    LowRateDecoder decoder(path);
    std::vector<double> squares; // per tenth of a second
    if (decoder.open()) {
        std::vector<float> block;
        // A new zero sum opens every rate/10 values read, so if rate() is 8,000 each bucket holds
        // 800 values, a tenth of a second.
        const qint64 step = decoder.rate() / 10;
        qint64 at = 0;
        while (decoder.read(block))
            for (float x : block) {
                if (at % step == 0)
                    squares.push_back(0.0);
                squares.back() += double(x) * x;
                ++at;
            }
    }
    *decodeMs = cpuMs() - before;
    // The window is 100 tenths; with no more buckets than that there is no full window past the
    // first one to compare, and the answer is 0.
    const size_t window = size_t(SectionSeconds * 10);
    if (squares.size() <= window)
        return 0.0;
    double sum = 0.0, best = -1.0;
    size_t bestAt = 0;
    // This is a running sum over the last window buckets: at i = 99 the window 0..99 is compared
    // first, and at i = 100 bucket 0 leaves so the window starts at 1. The strict > keeps the
    // earliest of equal windows.
    for (size_t i = 0; i < squares.size(); ++i) {
        sum += squares[i];
        if (i >= window)
            sum -= squares[i - window];
        if (i + 1 >= window && sum > best) {
            best = sum;
            bestAt = i + 1 - window;
        }
    }
    return double(bestAt) / 10.0;
}

}

Figures measure(const QString &folder, int songs)
{
    Figures f;
    QDir().mkpath(folder);
    for (int i = 0; i < songs; ++i) {
        // Seeds start at 1; the file name holds both the seed and SongVersion, so a changed
        // generator gets new files.
        const unsigned seed = unsigned(i + 1);
        const SongMaker::Song song = SongMaker::plan(seed);
        const QString path = QStringLiteral("%1/song-%2-v%3.mp3").arg(folder).arg(seed).arg(SongVersion);
        if (!QFileInfo::exists(path)) {
            std::printf("  making song %d of %d (%.0f s)...\n", i + 1, songs, song.seconds);
            std::fflush(stdout);
            // A song that could not be written is removed, noted in failures, and left out of
            // every count.
            if (!SongMaker::writeMp3(song, path)) {
                QFile::remove(path);
                f.failures += QStringLiteral(" song %1 not made;").arg(seed);
                continue;
            }
        }
        ++f.songs;
        f.quietChoruses += song.quietChorus;
        // The uniform share also stands in for drawnInChorus when the song has no hook.
        const double uniform = uniformShare(song);
        f.uniformInChorus += uniform;

        double decodeMs = 0.0;
        f.loudestInChorus += song.inChorus(loudestStart(path, &decodeMs)) ? 1.0 : 0.0;

        const double before = cpuMs();
        const HookAnalysis::Result r = HookAnalysis::analyseFile(path);
        const double ms = cpuMs() - before;
        const double minutes = song.seconds / 60.0;
        f.minutes += minutes;
        f.cpuPerMinute.add(ms / minutes);
        f.decodeCpuPerMinute.add(decodeMs / minutes);
        // Four times the per-minute rate: 300 ms on a 2-minute song is 150 per minute and 600 for
        // four minutes.
        f.cpuFourMinutes.add(ms / minutes * 4.0);
        if (r.status != HookAnalysis::Result::Status::Found) {
            // Without a hook the section starts where it is drawn.
            f.drawnInChorus += uniform;
            if (r.status == HookAnalysis::Result::Status::Failed)
                f.failures += QStringLiteral(" song %1: %2;").arg(seed).arg(r.error);
            continue;
        }
        ++f.found;
        int inside = 0;
        for (double start : r.hook.starts)
            inside += song.inChorus(start);
        f.starts += int(r.hook.starts.size());
        f.startsInChorus += inside;
        // Drawing one of the hook's starts at random lands in a chorus with probability
        // inside/starts; for example, 2 of 3 starts gives 0.667.
        f.drawnInChorus += double(inside) / double(r.hook.starts.size());
    }
    // The three shares become means over the songs analysed, while the start counts and times stay
    // as totals.
    if (f.songs > 0) {
        f.drawnInChorus /= f.songs;
        f.uniformInChorus /= f.songs;
        f.loudestInChorus /= f.songs;
    }
    return f;
}

}
