#include "HookFinder.h"

#include "ChromaFeatures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// All lengths in frames of ChromaFeatures::FrameSeconds (half a second).
//
// Two stretches repeat each other when their frames correlate along a
// diagonal of the self-similarity matrix for Window frames (8 s: two to
// four chords at most tempos, too long for a chord or two that different
// parts share to make them match).
constexpr int Window = 16;
// Repeats closer than 6 s are a held chord or a riff going round, not a
// section coming back.
constexpr int MinLag = 12;
// Starts are looked for up to a minute before the part's strongest frame.
constexpr int MaxWalk = 120;
// A pair of frames is alike at or above the larger of this correlation and
// the share of all pairs below.
constexpr float LeastLikeness = 0.5f;
constexpr double AlikeQuantile = 0.97;
// How much a part's level may tip the choice between parts repeated alike:
// a part 6 dB above the song's median level scores a fifth more, one 6 dB
// below a fifth less. Small, as a chorus may be quieter than its verse.
constexpr double LevelWeight = 0.2;
constexpr double LevelSpanDb = 6.0;
// An occurrence repeats the part at least this closely, relative to its
// closest repeat.
constexpr float OccurrenceShare = 0.85f;
// Where the first beat is looked for around a start found to the frame, and
// how far (dB) its level must rise to count.
constexpr double OnsetBefore = 0.25;
constexpr double OnsetAfter = ChromaFeatures::FrameSeconds;
constexpr float LeastOnsetDb = 6.0f;
// A repetition's frames are at least this alike, relative to its whole.
constexpr float LineShare = 0.85f;

class Similarity
{
public:
    explicit Similarity(const ChromaFeatures &f)
        : m_n(int(f.frames()))
        , m_prefix(size_t(m_n) * size_t(m_n), 0.0f)
    {
        // Prefix sums along each diagonal: any stretch's mean in two reads.
        for (int i = 0; i < m_n; ++i) {
            const auto &a = f.chroma(i);
            for (int j = i; j < m_n; ++j) {
                const auto &b = f.chroma(j);
                float dot = 0.0f;
                for (size_t c = 0; c < 12; ++c)
                    dot += a[c] * b[c];
                const float s = std::max(0.0f, dot);
                const float before = i > 0 ? at(i - 1, j - 1) : 0.0f;
                m_prefix[size_t(i) * size_t(m_n) + size_t(j)] = before + s;
                m_prefix[size_t(j) * size_t(m_n) + size_t(i)] = before + s;
            }
        }
    }

    int frames() const { return m_n; }

    // Mean likeness of the stretches of `length` frames from i and from j.
    float mean(int i, int j, int length) const
    {
        const float before = i > 0 && j > 0 ? at(i - 1, j - 1) : 0.0f;
        return (at(i + length - 1, j + length - 1) - before) / float(length);
    }

private:
    float at(int i, int j) const { return m_prefix[size_t(i) * size_t(m_n) + size_t(j)]; }

    int m_n;
    std::vector<float> m_prefix;
};

struct Partner
{
    int frame;
    float likeness;
};

// The frames whose following Window frames repeat those from i: one for
// each run of alike frames along i's row, its best.
std::vector<Partner> partners(const Similarity &s, int i, float alike)
{
    std::vector<Partner> found;
    const int last = s.frames() - Window;
    Partner best {-1, 0.0f};
    const auto close = [&] {
        if (best.frame >= 0)
            found.push_back(best);
        best = {-1, 0.0f};
    };
    for (int j = 0; j <= last; ++j) {
        const float d = std::abs(j - i) >= MinLag ? s.mean(i, j, Window) : 0.0f;
        if (d >= alike) {
            if (d > best.likeness)
                best = {j, d};
        } else {
            close();
        }
    }
    close();
    return found;
}

float alikeThreshold(const Similarity &s)
{
    const int last = s.frames() - Window;
    // A long file's quantile from every few pairs: a million are plenty.
    const qint64 pairs = qint64(last + 1) * qint64(last + 1) / 2;
    const int stride = int(std::max<qint64>(1, pairs / 1000000));
    std::vector<float> all;
    qint64 k = 0;
    for (int i = 0; i <= last; ++i)
        for (int j = i + MinLag; j <= last; ++j)
            if (k++ % stride == 0)
                all.push_back(s.mean(i, j, Window));
    if (all.empty())
        return 1.0f;
    auto nth = all.begin() + qsizetype(AlikeQuantile * double(all.size() - 1));
    std::nth_element(all.begin(), nth, all.end());
    return std::max(LeastLikeness, *nth);
}

// Whether frames x and y still belong to the repetition: each as alike as
// the repetition's frames are on the whole, nearly, and so are the two
// frames beyond them. Stricter than the threshold that found it, as the
// part before a repeat often shares a chord with the part before another.
bool stillAlike(const Similarity &s, int x, int y, float alike)
{
    if (x < 0 || y < 0 || x + 3 > s.frames() || y + 3 > s.frames())
        return false;
    return s.mean(x, y, 1) >= alike && s.mean(x, y, 3) >= alike;
}

float lineLikeness(const Similarity &s, int x, int y, float alike)
{
    return std::max(alike, LineShare * s.mean(x, y, Window));
}

// Where the repetition of x at y begins: walked back along their diagonal.
int lineStart(const Similarity &s, int x, int y, float alike)
{
    const float strict = lineLikeness(s, x, y, alike);
    int k = 0;
    while (k < MaxWalk && stillAlike(s, x - k - 1, y - k - 1, strict))
        ++k;
    return x - k;
}

// Where it ends (the first frame past it).
int lineEnd(const Similarity &s, int x, int y, float alike)
{
    const float strict = lineLikeness(s, x, y, alike);
    int k = 0;
    while (k < 4 * MaxWalk && stillAlike(s, x + k + 1, y + k + 1, strict))
        ++k;
    return x + k + 1;
}

// The part's first beat near a start found to the frame: the strongest
// onset from a quarter second before to a frame after, where one stands
// out; a frame holding the part's beginning may begin before it.
double onsetNear(const ChromaFeatures &f, double seconds)
{
    const double block = f.onsetSeconds();
    const qsizetype from = std::max<qsizetype>(0, qsizetype((seconds - OnsetBefore) / block));
    const qsizetype to = std::min(f.onsetBlocks(), qsizetype((seconds + OnsetAfter) / block) + 1);
    qsizetype best = -1;
    float strongest = LeastOnsetDb;
    for (qsizetype b = from; b < to; ++b)
        if (f.onset(b) >= strongest) {
            strongest = f.onset(b);
            best = b;
        }
    // The block's end: the rise lies inside the block, and a start a few
    // milliseconds late is not heard, one early may be the part before.
    return best >= 0 ? double(best + 1) * block : seconds;
}

}

namespace HookFinder {

Hook find(const float *samples, qsizetype count, int rate)
{
    if (rate <= 0 || double(count) / rate > LongestSeconds)
        return {};
    ChromaFeatures features(rate);
    features.feed(samples, count);
    features.finish();
    return find(features);
}

Hook find(const ChromaFeatures &features)
{
    if (features.seconds() > LongestSeconds)
        return {};
    const int n = int(features.frames());
    if (n < Window + 2 * MinLag)
        return {};
    const Similarity s(features);
    const float alike = alikeThreshold(s);
    const int last = n - Window;

    // Each frame's repetition: how far its partners' likeness lies above the
    // threshold, added up, so a part heard three times outscores one heard
    // twice, and a stretch of common chords that many places barely match
    // scores little; then tipped a little by the level of its stretch.
    std::vector<float> levels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        levels[size_t(i)] = features.level(i);
    std::vector<float> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const float median = sorted[size_t(n / 2)];
    std::vector<double> score(size_t(last + 1), 0.0);
    for (int i = 0; i <= last; ++i) {
        double repeated = 0.0;
        for (const Partner &p : partners(s, i, alike))
            repeated += (p.likeness - alike) / (1.0f - alike);
        const double level = std::accumulate(levels.begin() + i, levels.begin() + i + Window, 0.0) / Window;
        const double tip = std::clamp((level - median) / LevelSpanDb, -1.0, 1.0);
        score[size_t(i)] = repeated * (1.0 + LevelWeight * tip);
    }
    // The middle of the best-scoring stretch of Window frames, not a lone
    // frame's peak.
    int best = -1;
    double bestScore = 0.0;
    for (int i = 0; i <= last; ++i) {
        const int from = std::max(0, i - Window / 2), to = std::min(last, i + Window / 2);
        const double mean = std::accumulate(score.begin() + from, score.begin() + to + 1, 0.0) / (to - from + 1);
        if (mean > bestScore && score[size_t(i)] > 0.0) {
            bestScore = mean;
            best = i;
        }
    }
    if (best < 0)
        return {};
    std::vector<Partner> found = partners(s, best, alike);
    if (found.empty())
        return {};
    // Occurrences repeat the part about as closely as its closest repeat;
    // a stretch that only shares some of its chords is another part.
    float closest = 0.0f;
    for (const Partner &p : found)
        closest = std::max(closest, p.likeness);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const Partner &p) { return p.likeness < OccurrenceShare * closest; }),
                found.end());
    std::vector<int> members {best};
    double likeness = 0.0;
    for (const Partner &p : found) {
        members.push_back(p.frame);
        likeness += p.likeness;
    }

    // Each occurrence starts where its repetition of the others begins; of
    // those beginnings the latest, as an earlier one only says the part
    // before it repeats too (a verse before a chorus, at the same distance).
    struct Occurrence
    {
        int start;
        int end;
    };
    std::vector<Occurrence> occurrences;
    for (int x : members) {
        int start = -1, end = x;
        for (int y : members) {
            if (y == x)
                continue;
            start = std::max(start, lineStart(s, x, y, alike));
            end = std::max(end, lineEnd(s, x, y, alike));
        }
        occurrences.push_back({start, end});
    }
    std::sort(occurrences.begin(), occurrences.end(),
              [](const Occurrence &a, const Occurrence &b) { return a.start < b.start; });
    // A start inside an earlier occurrence is a repeat within the part (its
    // second half repeating its first), not a new occurrence.
    Hook hook;
    int reach = -1;
    for (const Occurrence &o : occurrences) {
        if (o.start < reach)
            continue;
        hook.starts.push_back(onsetNear(features, o.start * features.frameSeconds()));
        reach = std::max(o.end, o.start + MinLag);
    }
    if (hook.starts.size() < 2)
        return {};
    hook.confidence = std::clamp(likeness / double(found.size()), 0.0, 1.0);
    return hook;
}

}
