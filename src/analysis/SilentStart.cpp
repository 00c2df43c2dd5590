/*
 * Finds where sound begins in interleaved float frames. Scanner sums each channel's squares over a
 * block; closeBlock compares the loudest channel's mean power with the threshold's power and
 * counts consecutive loud blocks. When enough blocks in a row are loud, the run's start is the
 * first frame in its first block that reaches the threshold amplitude. Scanner keeps its state
 * between feed calls, so a block may span buffers; firstSound and isSilentLead run a fresh Scanner
 * over one buffer.
 */
#include "SilentStart.h"

#include "SilenceRule.h"

#include <algorithm>
#include <cmath>

namespace SilentStart {

namespace {

qint64 framesOf(int milliseconds, int rate)
{
    // Rounded to the nearest frame, at least one: 10 ms at 11025 Hz is 110.25, so 110 frames; at
    // 44100 Hz it is 441.
    return std::max<qint64>(1, std::llround(double(rate) * milliseconds / 1000.0));
}

}

qint64 blockFrames(int rate)
{
    return framesOf(SilenceRule::BlockMilliseconds, rate);
}

qint64 leadFrames(int rate)
{
    return framesOf(SilenceRule::LeadMilliseconds, rate);
}

qint64 soundFrames(int rate)
{
    // Whole blocks, so the rounding carries through: 441 × 5 = 2205 frames at 44.1 kHz.
    return blockFrames(rate) * (SilenceRule::SoundMilliseconds / SilenceRule::BlockMilliseconds);
}

qint64 firstSound(const float *samples, qint64 frames, int channels, int rate)
{
    Scanner scanner(channels, rate);
    return scanner.feed(samples, frames);
}

bool isSilentLead(const float *samples, qint64 frames, int channels, int rate)
{
    const qint64 lead = leadFrames(rate);
    // Frames past the lead only matter for a run that begins inside it.
    const qint64 first = firstSound(samples, std::min(frames, lead + soundFrames(rate)), channels, rate);
    // Zero frames give false.
    return frames > 0 && (first < 0 || first >= lead);
}

Scanner::Scanner(int channels, int rate)
    : m_channels(std::max(1, channels))
    , m_blockFrames(blockFrames(rate))
    , m_runBlocks(SilenceRule::SoundMilliseconds / SilenceRule::BlockMilliseconds)
    , m_thresholdPower(std::pow(10.0, SilenceRule::ThresholdDbfs / 10.0))
    , m_thresholdAmplitude(float(std::pow(10.0, SilenceRule::ThresholdDbfs / 20.0)))
    , m_sums(size_t(m_channels), 0.0)
{
}

qint64 Scanner::feed(const float *samples, qint64 frames)
{
    // Once a run is found, the remaining frames are not read.
    for (qint64 i = 0; i < frames && m_found < 0; ++i) {
        const float *frame = samples + i * m_channels;
        for (int c = 0; c < m_channels; ++c) {
            const double x = frame[c];
            m_sums[size_t(c)] += x * x;
            if (m_firstLoudFrame < 0 && std::fabs(frame[c]) >= m_thresholdAmplitude)
                m_firstLoudFrame = m_seen;
        }
        ++m_seen;
        if (++m_blockFill == m_blockFrames)
            closeBlock();
    }
    return m_found;
}

void Scanner::closeBlock()
{
    // Mean square of the loudest channel. Frames of a final block that never fills are not judged.
    const double loudest = *std::max_element(m_sums.begin(), m_sums.end()) / double(m_blockFill);
    if (loudest >= m_thresholdPower) {
        if (m_run++ == 0)
            m_runStart = m_firstLoudFrame; // a block this loud holds a sample this loud
        if (m_run == m_runBlocks)
            m_found = m_runStart;
    } else {
        // One quiet block ends the run, and the next loud block starts a new one.
        m_run = 0;
    }
    std::fill(m_sums.begin(), m_sums.end(), 0.0);
    m_blockFill = 0;
    m_firstLoudFrame = -1;
}

}
