#include "ChromaFeatures.h"

#include "SilenceRule.h"

#include <cmath>
#include <fftw3.h>
#include <mutex>
#include <numeric>

namespace {

// FFTW's planner is not thread-safe; running a plan is.
std::mutex &plannerLock()
{
    static std::mutex lock;
    return lock;
}

// Chroma over the range where chords and melodies lie: below 100 Hz a bin
// of the transform is wider than a semitone, above 2 kHz lie mostly the
// drums' noise and the partials of notes counted already.
constexpr double LowestHz = 100.0;
constexpr double HighestHz = 2000.0;
// A transform of about a third of a second resolves a semitone at 100 Hz.
constexpr double WindowSeconds = 0.35;
constexpr int HopsPerFrame = 4;

int powerOfTwoAtLeast(double n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

}

ChromaFeatures::ChromaFeatures(int rate)
    : m_rate(rate)
    , m_size(powerOfTwoAtLeast(rate * WindowSeconds))
    , m_hop(int(std::lround(rate * FrameSeconds / HopsPerFrame)))
    , m_hopsPerFrame(HopsPerFrame)
    , m_frameSamples(qint64(m_hop) * HopsPerFrame)
    , m_onsetSamples(std::max<qint64>(1, std::llround(rate * OnsetSeconds)))
{
    m_window.resize(size_t(m_size));
    for (int i = 0; i < m_size; ++i)
        m_window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / m_size));
    const int bins = m_size / 2 + 1;
    m_binClass.assign(size_t(bins), -1);
    m_binWeight.assign(size_t(bins), 0.0f);
    for (int k = 1; k < bins; ++k) {
        const double hz = double(k) * rate / m_size;
        if (hz < LowestHz || hz > HighestHz)
            continue;
        const double pitch = 69.0 + 12.0 * std::log2(hz / 440.0);
        const double nearest = std::round(pitch);
        // Partials in tune count fully, those between two semitones not at all.
        const double off = std::cos(M_PI * (pitch - nearest));
        m_binClass[size_t(k)] = ((int(nearest) % 12) + 12) % 12;
        m_binWeight[size_t(k)] = float(off * off);
    }
    {
        std::lock_guard<std::mutex> lock(plannerLock());
        m_in = fftwf_alloc_real(size_t(m_size));
        auto *out = fftwf_alloc_complex(size_t(bins));
        m_out = out;
        m_plan = fftwf_plan_dft_r2c_1d(m_size, m_in, out, FFTW_ESTIMATE);
    }
    m_pending.assign(size_t(m_size / 2), 0.0f);
}

ChromaFeatures::~ChromaFeatures()
{
    std::lock_guard<std::mutex> lock(plannerLock());
    if (m_plan)
        fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    fftwf_free(m_in);
    fftwf_free(m_out);
}

void ChromaFeatures::feed(const float *samples, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        const double x = samples[i];
        m_squares += x * x;
        m_onsetSquares += x * x;
        if (++m_onsetFill == m_onsetSamples) {
            const float level = float(10.0 * std::log10(m_onsetSquares / double(m_onsetSamples) + 1e-20));
            float rise = 0.0f;
            const size_t before = m_recentLevels.size();
            if (m_recentCount >= before) {
                const float mean = std::accumulate(m_recentLevels.begin(), m_recentLevels.end(), 0.0f) / float(before);
                rise = std::max(0.0f, level - mean);
            }
            m_recentLevels[m_recentCount++ % before] = level;
            m_onsets.push_back(rise);
            m_onsetSquares = 0.0;
            m_onsetFill = 0;
        }
        if (++m_levelSamples == m_frameSamples) {
            m_levels.push_back(float(10.0 * std::log10(m_squares / double(m_frameSamples) + 1e-20)));
            m_squares = 0.0;
            m_levelSamples = 0;
        }
    }
    m_seen += count;
    m_pending.insert(m_pending.end(), samples, samples + count);
    while (m_pending.size() - m_pendingStart >= size_t(m_size)) {
        transform();
        m_pendingStart += size_t(m_hop);
    }
    // Drop what lies behind, now and then rather than at every block.
    if (m_pendingStart > m_pending.size() / 2) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(m_pendingStart));
        m_pendingStart = 0;
    }
}

void ChromaFeatures::finish()
{
    // The last samples' transforms, centred on them: half a window of
    // zeros after the end, as before the start.
    const qint64 frameCount = (m_seen + m_frameSamples - 1) / m_frameSamples;
    if (m_levelSamples > 0) {
        m_levels.push_back(float(10.0 * std::log10(m_squares / double(m_levelSamples) + 1e-20)));
        m_levelSamples = 0;
    }
    m_pending.insert(m_pending.end(), size_t(m_size / 2), 0.0f);
    while (m_pending.size() - m_pendingStart >= size_t(m_size) && qint64(m_chroma.size()) < frameCount) {
        transform();
        m_pendingStart += size_t(m_hop);
    }
    if (m_hopsInFrame > 0 && qint64(m_chroma.size()) < frameCount)
        closeFrame();
    m_pending.clear();
    m_pendingStart = 0;
}

void ChromaFeatures::transform()
{
    const float *from = m_pending.data() + m_pendingStart;
    for (int i = 0; i < m_size; ++i)
        m_in[i] = from[i] * m_window[size_t(i)];
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    const auto *out = static_cast<const fftwf_complex *>(m_out);
    const int bins = m_size / 2 + 1;
    for (int k = 0; k < bins; ++k) {
        const int c = m_binClass[size_t(k)];
        if (c >= 0)
            m_energy[size_t(c)] += m_binWeight[size_t(k)] * (double(out[k][0]) * out[k][0] + double(out[k][1]) * out[k][1]);
    }
    if (++m_hopsInFrame == m_hopsPerFrame)
        closeFrame();
}

void ChromaFeatures::closeFrame()
{
    const size_t frame = m_chroma.size();
    // The level was measured over the same stretch of samples.
    const float level = frame < m_levels.size() ? m_levels[frame] : -200.0f;
    Chroma c {};
    if (level >= SilenceRule::ThresholdDbfs) {
        std::array<double, 12> a {};
        for (size_t i = 0; i < 12; ++i)
            a[i] = std::sqrt(m_energy[i]);
        const double mean = std::accumulate(a.begin(), a.end(), 0.0) / 12.0;
        double norm = 0.0;
        for (double &v : a) {
            v -= mean;
            norm += v * v;
        }
        norm = std::sqrt(norm);
        if (norm > 0.0)
            for (size_t i = 0; i < 12; ++i)
                c[i] = float(a[i] / norm);
    }
    m_chroma.push_back(c);
    m_energy.fill(0.0);
    m_hopsInFrame = 0;
}
