/*
 * Runs HookFinder on songs from SongMaker, in three modes. With a third argument, it analyses that
 * one seed's song. It writes the chroma self-similarity matrix as a binary PGM image, then prints
 * either onset values around a given time or the level and chroma of every fourth frame. With LONG
 * set, it times one search over 19.5 minutes of joined songs. Otherwise it runs over a range of
 * seeds and reports, for each song, the hook starts found, how many fall in choruses, and the
 * totals.
 */
#include "HookFinder.h"
#include "ChromaFeatures.h"
#include <QFile>
#include "SongMaker.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc > 3) {
        const SongMaker::Song song = SongMaker::plan(unsigned(std::atoi(argv[3])));
        const std::vector<float> pcm = SongMaker::render(song, 11025);
        ChromaFeatures f(11025);
        f.feed(pcm.data(), qsizetype(pcm.size()));
        f.finish();
        const int n = int(f.frames());
        // Each pixel is the dot product of two frames' chroma vectors, scaled by 255 and clamped
        // to 0 to 255; n × n bytes follow the text header.
        QFile out(QStringLiteral("/tmp/hk/ssm.pgm"));
        out.open(QIODevice::WriteOnly);
        out.write(QStringLiteral("P5 %1 %1 255\n").arg(n).toLatin1());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                float d = 0;
                for (int c = 0; c < 12; ++c)
                    d += f.chroma(i)[c] * f.chroma(j)[c];
                out.putChar(char(std::max(0, std::min(255, int(d * 255)))));
            }
        std::printf("%s\n", qPrintable(SongMaker::describe(song)));
        if (argc > 4) {
            const double at = std::atof(argv[4]);
            // Prints onset values in 0.01 s steps from 0.6 s before to 0.6 s after the given time.
            for (qsizetype b = qsizetype((at - 0.6) / 0.01); b < qsizetype((at + 0.6) / 0.01); ++b)
                std::printf("%.2f %.1f\n", b * 0.01, f.onset(b));
            return 0;
        }
        for (int i = 0; i < n; i += 4) {
            // Times are printed as the frame index × 0.5 s.
            std::printf("%5.1f %6.1f dB:", i * 0.5, f.level(i));
            for (int c = 0; c < 12; ++c)
                std::printf(" %5.2f", f.chroma(i)[c]);
            std::printf("\n");
        }
        return 0;
    }
    if (qEnvironmentVariableIsSet("LONG")) {
        std::vector<float> all;
        // Songs from seed 1 upward are joined until there are 11025 × 19.5 × 60 = 12,899,250
        // samples, and the excess is then cut off.
        for (unsigned seed = 1; all.size() < size_t(11025 * 19.5 * 60); ++seed) {
            const std::vector<float> pcm = SongMaker::render(SongMaker::plan(seed), 11025);
            all.insert(all.end(), pcm.begin(), pcm.end());
        }
        all.resize(size_t(11025 * 19.5 * 60));
        QElapsedTimer t;
        t.start();
        const Hook hook = HookFinder::find(all.data(), qsizetype(all.size()), 11025);
        std::printf("19.5 min: %lld ms, %zu starts\n", t.elapsed(), hook.starts.size());
        return 0;
    }
    const int songs = argc > 1 ? std::atoi(argv[1]) : 30;
    const unsigned first = argc > 2 ? unsigned(std::atoi(argv[2])) : 1;
    int hits = 0, starts = 0, found = 0;
    double hitShare = 0;
    for (unsigned seed = first; seed < first + unsigned(songs); ++seed) {
        // An unset TARGET reads as 0, so each song's length is drawn.
        const SongMaker::Song song = SongMaker::plan(seed, qEnvironmentVariableIntValue("TARGET"));
        const std::vector<float> pcm = SongMaker::render(song, 11025);
        QElapsedTimer t;
        t.start();
        const Hook hook = HookFinder::find(pcm.data(), qsizetype(pcm.size()), 11025);
        const qint64 ms = t.elapsed();
        int h = 0;
        QString list;
        for (double s : hook.starts) {
            // Any start within 2 s of a chorus start prints its offset to stderr.
            for (const auto &c : song.choruses())
                if (std::abs(s - c.start) < 2.0)
                    std::fprintf(stderr, "offset %.3f\n", s - c.start);
            const bool in = song.inChorus(s);
            h += in;
            // A start outside every chorus is marked with "!".
            list += QStringLiteral(" %1%2").arg(s, 0, 'f', 1).arg(in ? "" : "!");
        }
        hits += h;
        starts += int(hook.starts.size());
        found += hook.found();
        if (hook.found())
            hitShare += double(h) / hook.starts.size();
        std::printf("%s\n  -> %lld ms conf %.2f:%s\n", qPrintable(SongMaker::describe(song)), ms, hook.confidence,
                    qPrintable(list));
    }
    // The mean share divides by every song, so songs with no hook count as zero.
    std::printf("found %d/%d, starts in chorus %d/%d, mean per-song share %.3f\n", found, songs, hits, starts,
                hitShare / songs);
}
