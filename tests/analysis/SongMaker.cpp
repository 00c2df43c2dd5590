/*
 * Builds synthetic songs from a seed. plan() draws tempo, key, mode and chorus loudness, then
 * picks the section layout whose length best matches the target, and returns the timed sections.
 * render() reseeds from the same seed, composes melodies over shuffled chord progressions, expands
 * every section into timed notes, then synthesises those notes from band-limited wave tables and
 * noise drums into one mono buffer normalised to 0.9 peak. writeWav and writeMp3 turn that buffer
 * into files, and describe prints the plan. Because every draw comes from seeded generators in a
 * fixed order, a seed always gives the same song.
 */
#include "SongMaker.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace SongMaker {

namespace {

constexpr std::array<int, 7> MajorScale {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> MinorScale {0, 2, 3, 5, 7, 8, 10};

// Four-chord progressions as scale degrees (0 the tonic).
const std::vector<std::array<int, 4>> MajorProgressions {
    {0, 5, 3, 4}, {0, 4, 5, 3}, {5, 3, 0, 4}, {0, 3, 4, 3}, {3, 4, 0, 5}, {0, 2, 3, 4},
    {1, 4, 0, 5}, {3, 0, 4, 5}, {0, 3, 5, 4}, {5, 4, 3, 4}, {0, 1, 3, 4}, {3, 5, 4, 0}};
const std::vector<std::array<int, 4>> MinorProgressions {
    {0, 5, 2, 6}, {0, 3, 4, 0}, {0, 6, 5, 6}, {5, 6, 0, 0}, {0, 3, 6, 2}, {3, 4, 0, 5},
    {0, 2, 5, 4}, {5, 2, 6, 0}, {0, 4, 3, 6}, {2, 6, 0, 4}};
// Bar-long rhythms of the melody, in beats; a negative length is a rest.
const std::vector<std::vector<double>> Rhythms {
    {1, 1, 1, 1}, {2, 1, 1}, {1, 1, 2}, {0.5, 0.5, 1, 2}, {1, 0.5, 0.5, 2}, {1.5, 0.5, 2},
    {0.5, 0.5, 0.5, 0.5, 2}, {1, 1, 0.5, 0.5, 1}, {-1, 1, 1, 1}, {2, -1, 1}, {1, -0.5, 0.5, 2}};

enum Voice { Pad, Lead, Bass, Kick, Snare, Hat };

struct Note
{
    double start; // seconds
    double length;
    int midi;
    Voice voice;
    float gain;
};

// A melody note: where in its pass (beats), how long, which scale degree.
struct Tone
{
    double beat;
    double beats;
    int degree;
    bool rest;
};
using Phrase = std::vector<Tone>;

class Random
{
public:
    explicit Random(unsigned seed)
        : m_g(seed)
    {
    }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_g); }
    double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_g); }
    bool chance(double p) { return real(0.0, 1.0) < p; }
    std::mt19937 &engine() { return m_g; }

private:
    std::mt19937 m_g;
};

int scaleNote(const Song &song, int degree)
{
    const auto &scale = song.minor ? MinorScale : MajorScale;
    // A floor division by 7, so negative degrees fall into lower octaves. With degree -1, octave
    // is -((1 + 6) / 7) = -1 and the scale index is 6; in major that is key - 12 + 11, one
    // semitone below the tonic.
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return song.key + 12 * octave + scale[size_t(degree - 7 * octave)];
}

// A pass of the melody over a progression, each chord lasting chordBars.
Phrase compose(Random &r, const std::array<int, 4> &chords, int chordBars, int low, int high)
{
    Phrase phrase;
    // The tune starts mid-range; for the verse's 7 to 14 that is degree 10.
    int degree = (low + high) / 2;
    for (int bar = 0; bar < 4 * chordBars; ++bar) {
        const int chord = chords[size_t(bar / chordBars)];
        const std::vector<double> &rhythm = Rhythms[size_t(r.between(0, int(Rhythms.size()) - 1))];
        double beat = bar * 4.0;
        bool first = true;
        for (double length : rhythm) {
            // Rests are kept in the phrase, with the current degree, so beats still advance;
            // render skips them.
            const bool rest = length < 0;
            length = std::fabs(length);
            if (!rest) {
                if (first) {
                    // A chord tone near where the tune is on the bar's first note.
                    int bestDegree = degree, bestDistance = 99;
                    // The candidates are the chord's root, third and fifth in every octave from
                    // two below to three above. The first one nearest the current degree within
                    // [low, high] wins, because the test is strict. If none is in range, the
                    // degree stays.
                    for (int octave = -14; octave <= 21; octave += 7)
                        for (int third : {0, 2, 4}) {
                            const int d = chord + third + octave;
                            if (d >= low && d <= high && std::abs(d - degree) < bestDistance) {
                                bestDistance = std::abs(d - degree);
                                bestDegree = d;
                            }
                        }
                    degree = bestDegree;
                } else {
                    // The other notes walk up to two steps either way and are clamped to the
                    // range.
                    degree = std::clamp(degree + r.between(-2, 2), low, high);
                }
            }
            phrase.push_back({beat, length, degree, rest});
            beat += length;
            // This is cleared after a rest too, so in a bar that opens with a rest the first
            // sounding note takes a random step and is not pulled to a chord tone.
            first = false;
        }
    }
    return phrase;
}

// The phrase with some notes a step away: another line of the same tune.
Phrase vary(Random &r, Phrase phrase, double share)
{
    // The phrase arrives by value, so the caller's copy is untouched. A moved note may end up one
    // step outside the range compose kept.
    for (Tone &t : phrase)
        if (!t.rest && r.chance(share))
            t.degree += r.chance(0.5) ? 1 : -1;
    return phrase;
}

struct Plan
{
    int chordBars;
    int introPasses;
    int bridgePasses;
    int outroPasses;
    bool doubleLastChorus;
};

int passes(const Plan &p)
{
    // This must match the sections plan() adds: two passes for each of the two verses, two for
    // each of three choruses, and two more when the last chorus is doubled.
    return p.introPasses + 2 * 2 + 3 * 2 + (p.doubleLastChorus ? 2 : 0) + p.bridgePasses + p.outroPasses;
}

}

bool Song::inChorus(double t) const
{
    // Sections are half-open, so a moment exactly at a chorus end lies outside it.
    for (const Section &s : sections)
        if (s.part == Part::Chorus && t >= s.start && t < s.end)
            return true;
    return false;
}

std::vector<Section> Song::choruses() const
{
    std::vector<Section> found;
    for (const Section &s : sections)
        if (s.part == Part::Chorus)
            found.push_back(s);
    return found;
}

Song plan(unsigned seed, double targetSeconds)
{
    Random r(seed);
    Song song;
    song.seed = seed;
    song.bpm = r.between(70, 160);
    song.key = 48 + r.between(0, 11);
    song.minor = r.chance(0.35);
    song.quietChorus = r.chance(0.35);
    const double target = targetSeconds > 0 ? targetSeconds : r.real(120.0, 360.0);
    // A bar of four beats at 70 to 160 bpm lasts 3.43 to 1.5 s, so one bar per chord always passes
    // the 1.4 to 7 s test.
    const double bar = 240.0 / song.bpm;
    // The structure nearest the length asked for, chords lasting 1.4 to 7 s.
    Plan best {1, 1, 1, 1, false};
    double bestMiss = 1e9;
    for (int chordBars : {1, 2, 4}) {
        if (chordBars * bar < 1.4 || chordBars * bar > 7.0)
            continue;
        for (int intro : {1, 2})
            for (int bridge : {1, 2})
                for (int outro : {1, 2})
                    for (bool twice : {false, true}) {
                        const Plan p {chordBars, intro, bridge, outro, twice};
                        // For example, at 120 bpm with two bars per chord, a pass is 16 s. The
                        // shortest layout (1 + 4 + 6 + 1 + 1 = 13 passes) lasts 208 s.
                        const double seconds = passes(p) * 4 * chordBars * bar;
                        // Drawn lengths stay within 2 to 6 minutes where the tempo allows.
                        const bool outside = targetSeconds <= 0 && (seconds < 120.0 || seconds > 360.0);
                        // Up to a second of noise breaks ties between layouts of equal length. The
                        // draw happens for every candidate, so the number of draws, and what
                        // follows from the generator, is fixed for a given tempo.
                        const double miss = std::fabs(seconds - target) + (outside ? 1000.0 : 0.0) + r.real(0.0, 1.0);
                        if (miss < bestMiss) {
                            bestMiss = miss;
                            best = p;
                        }
                    }
    }
    song.barsPerChord = best.chordBars;
    const double pass = 4 * best.chordBars * bar;
    double at = 0.0;
    // Each section starts where the previous one ended, so the sections tile the song from 0 with
    // no gaps.
    const auto add = [&](Part part, int count) {
        song.sections.push_back({part, at, at + count * pass});
        at += count * pass;
    };
    add(Part::Intro, best.introPasses);
    add(Part::Verse, 2);
    add(Part::Chorus, 2);
    add(Part::Verse, 2);
    add(Part::Chorus, 2);
    add(Part::Bridge, best.bridgePasses);
    add(Part::Chorus, best.doubleLastChorus ? 4 : 2);
    add(Part::Outro, best.outroPasses);
    song.seconds = at;
    return song;
}

std::vector<float> render(const Song &song, int rate)
{
    // The composition draws from its own generator, after the plan's.
    Random r(song.seed * 7919u + 17u);
    const auto &pool = song.minor ? MinorProgressions : MajorProgressions;
    std::vector<size_t> order(pool.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Both pools hold at least four progressions, so the four parts below get distinct ones.
    std::shuffle(order.begin(), order.end(), r.engine());
    const std::array<int, 4> verseChords = pool[order[0]], chorusChords = pool[order[1]],
                             bridgeChords = pool[order[2]], introChords = pool[order[3]];
    const double beat = 60.0 / song.bpm;
    const int chordBars = song.barsPerChord;
    const int passBeats = 16 * chordBars;
    // Verse and chorus tunes in the same key; the chorus a little higher.
    const Phrase verse = compose(r, verseChords, chordBars, 7, 14);
    const Phrase verseLine2 = vary(r, verse, 0.35);
    const Phrase chorus = compose(r, chorusChords, chordBars, 9, 16);
    const Phrase chorusLine2 = vary(r, chorus, 0.1);
    const Phrase bridge = compose(r, bridgeChords, chordBars, 8, 15);
    // A quiet chorus sits 5 dB down (a gain of about 0.562). Otherwise the chorus is boosted by 0
    // to 3 dB (gains of 1.0 to about 1.413), against the verse's 1.0.
    const float chorusGain = song.quietChorus ? float(std::pow(10.0, -5.0 / 20.0))
                                             : float(std::pow(10.0, r.real(0.0, 3.0) / 20.0));
    // One drum pattern for the whole song: beats of the kick in a bar.
    const std::vector<double> kicks = r.chance(0.5) ? std::vector<double> {0, 2} : std::vector<double> {0, 1.5, 2};

    std::vector<Note> notes;
    int verseCount = 0, chorusCount = 0;
    for (const Section &s : song.sections) {
        // Sections were laid out in whole passes, so rounding only absorbs floating-point error.
        const int count = int(std::lround((s.end - s.start) / (passBeats * beat)));
        float gain = 1.0f;
        const std::array<int, 4> *chords = &verseChords;
        std::vector<Phrase> lines;
        bool drums = true;
        switch (s.part) {
        case Part::Intro:
        case Part::Outro:
            chords = &introChords;
            gain = 0.7f;
            // The intro has neither kick nor snare, though the hat below still plays in it; the
            // outro keeps all drums.
            drums = s.part == Part::Outro;
            break;
        case Part::Verse:
            // The second verse: other words, a few notes changed.
            lines = {verseCount == 0 ? verse : vary(r, verse, 0.2), verseLine2};
            ++verseCount;
            break;
        case Part::Chorus:
            chords = &chorusChords;
            gain = chorusGain;
            lines = {chorusCount == 0 ? chorus : vary(r, chorus, 0.05), chorusLine2};
            ++chorusCount;
            break;
        case Part::Bridge:
            chords = &bridgeChords;
            gain = 0.9f;
            lines = {bridge, vary(r, bridge, 0.3)};
            break;
        }
        for (int p = 0; p < count; ++p) {
            const double passStart = s.start + p * passBeats * beat;
            for (int c = 0; c < 4; ++c) {
                const int degree = (*chords)[size_t(c)];
                const double chordStart = passStart + c * 4 * chordBars * beat;
                // The chord struck on every bar, the bass on a fixed figure.
                for (int b = 0; b < chordBars; ++b) {
                    const double barStart = chordStart + b * 4 * beat;
                    for (int third : {0, 2, 4})
                        notes.push_back({barStart, 4 * beat, scaleNote(song, degree + third + 7), Pad, 0.08f * gain});
                    // The bass root is one octave below the chord degree.
                    const int root = scaleNote(song, degree - 7);
                    for (auto [at, length] : {std::pair {0.0, 1.5}, {1.5, 0.5}, {2.0, 1.0}, {3.0, 1.0}})
                        notes.push_back({barStart + at * beat, length * beat, root, Bass, 0.3f * gain});
                    // Eighth-note hats, eight per bar.
                    for (int b4 = 0; b4 < 8 && (drums || s.part == Part::Intro); ++b4)
                        notes.push_back({barStart + b4 * 0.5 * beat, 0.05, 0, Hat, 0.06f * gain});
                    if (drums) {
                        for (double k : kicks)
                            notes.push_back({barStart + k * beat, 0.3, 0, Kick, 0.55f * gain});
                        for (double sn : {1.0, 3.0})
                            notes.push_back({barStart + sn * beat, 0.2, 0, Snare, 0.3f * gain});
                    }
                }
            }
            if (!lines.empty()) {
                // Passes alternate between the two lines, starting with the first.
                const Phrase &line = lines[size_t(p) % lines.size()];
                for (const Tone &t : line)
                    if (!t.rest)
                        notes.push_back({passStart + t.beat * beat, t.beats * beat * 0.9,
                                         scaleNote(song, t.degree + 7), Lead, 0.3f * gain});
            }
        }
    }

    // Wave tables: harmonics up to 1, 2, 4 and 8, the most that stay below
    // half the rate chosen per note.
    constexpr int TableSize = 4096;
    // Pad is a saw-like sum of 1/k, Lead weakens its even harmonics to 0.3/k, and Bass falls as
    // 1/k².
    const auto table = [&](Voice v, int harmonics) {
        std::vector<float> t(TableSize);
        for (int i = 0; i < TableSize; ++i) {
            double x = 0.0;
            for (int k = 1; k <= harmonics; ++k) {
                double a = 1.0 / k;
                if (v == Lead)
                    a = k % 2 ? 1.0 / k : 0.3 / k;
                else if (v == Bass)
                    a = 1.0 / (k * k);
                x += a * std::sin(2.0 * M_PI * k * i / TableSize);
            }
            t[size_t(i)] = float(x);
        }
        return t;
    };
    std::array<std::array<std::vector<float>, 4>, 3> tables;
    // Voices Pad, Lead and Bass are 0, 1 and 2, so they index the three rows directly.
    for (Voice v : {Pad, Lead, Bass})
        for (int h = 0; h < 4; ++h)
            tables[size_t(v)][size_t(h)] = table(v, 1 << h);

    std::vector<float> out(size_t(std::ceil(song.seconds * rate)), 0.0f);
    std::mt19937 noise(song.seed);
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    for (const Note &n : notes) {
        const qint64 first = qint64(n.start * rate);
        // Drums are generated directly and have no pitch; their length is fixed in seconds.
        if (n.voice == Kick || n.voice == Snare || n.voice == Hat) {
            const qint64 count = qint64(n.length * rate);
            float previous = 0.0f;
            double phase = 0.0;
            for (qint64 i = 0; i < count && first + i < qint64(out.size()); ++i) {
                const double t = double(i) / rate;
                float x = 0.0f;
                if (n.voice == Kick) {
                    // The kick's pitch sweeps from 110 Hz down toward 45 Hz with a 30 ms time
                    // constant, under a 120 ms decay.
                    phase += 2.0 * M_PI * (45.0 + 65.0 * std::exp(-t / 0.03)) / rate;
                    x = float(std::sin(phase) * std::exp(-t / 0.12));
                } else if (n.voice == Snare) {
                    phase += 2.0 * M_PI * 190.0 / rate;
                    x = float(white(noise) * std::exp(-t / 0.06) + 0.5 * std::sin(phase) * std::exp(-t / 0.04));
                } else {
                    const float w = white(noise);
                    // Differencing successive noise values tilts the hat toward high frequencies.
                    x = float((w - previous) * std::exp(-t / 0.015));
                    previous = w;
                }
                out[size_t(first + i)] += n.gain * x;
            }
            continue;
        }
        const double hz = 440.0 * std::pow(2.0, (n.midi - 69) / 12.0);
        int h = 3;
        // This keeps the largest harmonic count whose top stays under 0.45 of the rate. At 11,025
        // Hz the limit is about 4961 Hz, so an 880 Hz note drops from 8 harmonics (7040 Hz) to 4
        // (3520 Hz).
        while (h > 0 && hz * (1 << h) > 0.45 * rate)
            --h;
        const std::vector<float> &t = tables[size_t(n.voice)][size_t(h)];
        const double attack = n.voice == Pad ? 0.03 : n.voice == Lead ? 0.01 : 0.005;
        const double decay = n.voice == Pad ? 0.3 : n.voice == Lead ? 0.1 : 0.2;
        const double sustain = n.voice == Pad ? 0.6 : n.voice == Lead ? 0.7 : 0.5;
        const double release = n.voice == Pad ? 0.15 : n.voice == Lead ? 0.08 : 0.06;
        // The note runs past its length by the release time so it can fade out; samples past the
        // buffer end are dropped by the loop test.
        const qint64 count = qint64((n.length + release) * rate);
        const double step = hz * TableSize / rate;
        double phase = 0.0;
        for (qint64 i = 0; i < count && first + i < qint64(out.size()); ++i) {
            const double time = double(i) / rate;
            // Linear attack to 1, linear decay to the sustain level, then a hold; after the note's
            // length, a linear ramp to zero over the release.
            double env = time < attack ? time / attack
                : time < attack + decay ? 1.0 - (1.0 - sustain) * (time - attack) / decay
                                        : sustain;
            if (time > n.length)
                env *= std::max(0.0, 1.0 - (time - n.length) / release);
            const int index = int(phase);
            const double frac = phase - index;
            // Linear interpolation between neighbouring table entries, wrapping to the start at
            // the table's end.
            const float a = t[size_t(index)], b = t[size_t((index + 1) % TableSize)];
            out[size_t(first + i)] += float(n.gain * env * (a + frac * (b - a)));
            phase += step;
            if (phase >= TableSize)
                phase -= TableSize;
        }
    }
    float peak = 0.0f;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    // A silent render stays all zeros and avoids dividing by zero.
    if (peak > 0.0f)
        for (float &x : out)
            x *= 0.9f / peak;
    return out;
}

bool writeWav(const QString &path, const std::vector<float> &mono, int rate)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Two 16-bit channels take 4 bytes per mono sample.
    const quint32 dataBytes = quint32(mono.size() * 4);
    QByteArray header;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&](quint16 v) {
        header.append(char(v & 0xff));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes that follow it plus
    // the data.
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    // PCM format 1, two channels, the given rate, rate × 4 bytes per second, 4-byte blocks, 16
    // bits per sample.
    u16(1);
    u16(2);
    u32(quint32(rate));
    u32(quint32(rate) * 4);
    u16(4);
    u16(16);
    header.append("data");
    u32(dataBytes);
    f.write(header);
    std::vector<qint16> pcm(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        // Samples are clamped to [-1, 1] and scaled to ±32767, and each value is copied to both
        // channels.
        const auto s = qint16(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
        pcm[2 * i] = s;
        pcm[2 * i + 1] = s;
    }
    const qint64 bytes = qint64(pcm.size() * sizeof(qint16));
    return f.write(reinterpret_cast<const char *>(pcm.data()), bytes) == bytes && f.flush();
}

bool writeMp3(const Song &song, const QString &path)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString wav = dir.filePath(QStringLiteral("song.wav"));
    // The WAV lives in the temporary directory, which is deleted with it when the function
    // returns.
    if (!writeWav(wav, render(song, 44100), 44100))
        return false;
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("160"), wav, path});
    // Fails when lame cannot start, runs past five minutes, crashes, or exits non-zero.
    return lame.waitForFinished(300000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
}

QString describe(const Song &song)
{
    // Indexed by Part's order.
    static const char *names[] = {"intro", "verse", "chorus", "bridge", "outro"};
    QString s = QStringLiteral("seed %1, %2 bpm, %3 s, %4%5:").arg(song.seed).arg(song.bpm).arg(song.seconds, 0, 'f', 1)
                    .arg(song.minor ? QStringLiteral("minor") : QStringLiteral("major"))
                    .arg(song.quietChorus ? QStringLiteral(", quiet chorus") : QString());
    for (const Section &sec : song.sections)
        s += QStringLiteral(" %1 %2-%3").arg(QLatin1String(names[int(sec.part)])).arg(sec.start, 0, 'f', 1).arg(sec.end, 0, 'f', 1);
    return s;
}

}
