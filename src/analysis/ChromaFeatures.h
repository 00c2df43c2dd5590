#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

// Chroma (the energy of the twelve pitch classes) and the level of mono PCM,
// one frame every FrameSeconds, from a short-time Fourier transform (FFTW).
// Fed a block at a time, so a decoder's output needs no buffer of its own.
class ChromaFeatures
{
public:
    // Half a second: a frame still holds one chord, and a four-minute song
    // is 480 frames, so comparing every frame with every other is cheap.
    static constexpr double FrameSeconds = 0.5;
    using Chroma = std::array<float, 12>;

    explicit ChromaFeatures(int rate);
    ~ChromaFeatures();
    ChromaFeatures(const ChromaFeatures &) = delete;
    ChromaFeatures &operator=(const ChromaFeatures &) = delete;

    void feed(const float *samples, qsizetype count);
    // Ends the last frame with what it has; call once after the last feed.
    void finish();

    qsizetype frames() const { return qsizetype(m_chroma.size()); }
    // Pitch classes from C, with their mean taken away and scaled to unit
    // length, so the dot product of two frames is their correlation; all
    // zero for a silent frame.
    const Chroma &chroma(qsizetype frame) const { return m_chroma[size_t(frame)]; }
    // The frame's RMS in dBFS.
    float level(qsizetype frame) const { return m_levels[size_t(frame)]; }
    double seconds() const { return double(m_seen) / m_rate; }

    // The frames' length in seconds: FrameSeconds to the sample.
    double frameSeconds() const { return double(m_frameSamples) / m_rate; }

    // Onsets: how far each block's level (some 10 ms) rises above the mean
    // of the five blocks before it, in dB (0 where it falls).
    static constexpr double OnsetSeconds = 0.01;
    double onsetSeconds() const { return double(m_onsetSamples) / m_rate; }
    qsizetype onsetBlocks() const { return qsizetype(m_onsets.size()); }
    float onset(qsizetype block) const { return m_onsets[size_t(block)]; }
    int rate() const { return m_rate; }

private:
    void transform();
    void closeFrame();

    int m_rate;
    int m_size;
    int m_hop;
    int m_hopsPerFrame;
    qint64 m_frameSamples;
    std::vector<float> m_window;
    // Each spectrum bin's pitch class (-1: outside the range) and weight.
    std::vector<int> m_binClass;
    std::vector<float> m_binWeight;
    float *m_in = nullptr;
    void *m_out = nullptr;
    void *m_plan = nullptr;
    // Samples not yet transformed past; starts with half a window of zeros so
    // that transform k is centred on sample k * hop.
    std::vector<float> m_pending;
    size_t m_pendingStart = 0;
    int m_hopsInFrame = 0;
    std::array<double, 12> m_energy {};
    // The level: sum of squares of the samples in the current frame.
    double m_squares = 0.0;
    qint64 m_levelSamples = 0;
    // Each frame's level, measured as its samples come (ahead of its chroma).
    std::vector<float> m_levels;
    qint64 m_seen = 0;
    std::vector<Chroma> m_chroma;
    qint64 m_onsetSamples;
    double m_onsetSquares = 0.0;
    qint64 m_onsetFill = 0;
    // The last blocks' levels, for the next block's rise.
    std::array<float, 5> m_recentLevels {};
    size_t m_recentCount = 0;
    std::vector<float> m_onsets;
};
