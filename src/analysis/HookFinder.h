#pragma once

#include <QtGlobal>
#include <vector>

class ChromaFeatures;

// Where a song's hook lies: the start of each occurrence of its most
// repeated, strongest part (the chorus), found from chroma self-similarity
// after Bartsch & Wakefield ("To catch a chorus", 2001) and Goto's RefraiD
// (2006). Pure: samples or features in, starts out.
struct Hook
{
    // Start of each occurrence in seconds, sorted; empty when no part
    // repeats clearly enough.
    std::vector<double> starts;
    // How alike the occurrences are, 0 to 1.
    double confidence = 0.0;

    bool found() const { return !starts.empty(); }
};

namespace HookFinder {

// Files longer than this get no hook: they are rarely songs with a chorus
// (mixes, recordings of whole concerts, audio books), and the comparison of
// every frame with every other grows with the square of the length.
constexpr double LongestSeconds = 20.0 * 60.0;

// The hook of mono samples at this rate; none past LongestSeconds.
Hook find(const float *samples, qsizetype count, int rate);
// The same from features already made (ChromaFeatures::finish() called).
Hook find(const ChromaFeatures &features);

}
