/*
 * Computes the raised-cosine fade length and its gains, and applies fades in place to interleaved
 * float frames.
 */
#include "RaisedCosineFade.h"

#include <cmath>

namespace RaisedCosineFade {

qint64 frames(int rate)
{
    // At least one frame, so gain never divides by zero: 5 ms at 44100 Hz gives 220 frames (220.5
    // truncated).
    return qMax<qint64>(1, qint64(rate) * Milliseconds / 1000);
}

double gain(qint64 i, qint64 n)
{
    if (n <= 0 || i >= n)
        return 1.0;
    if (i < 0)
        return 0.0;
    // Sampled at the middle of each frame, so no frame is exactly silent.
    return 0.5 - 0.5 * std::cos(M_PI * (double(i) + 0.5) / double(n));
}

void fadeIn(float *samples, qint64 count, int channels, qint64 first, qint64 n)
{
    for (qint64 f = 0; f < count && first + f < n; ++f) {
        const float g = float(gain(first + f, n));
        for (int c = 0; c < channels; ++c)
            samples[f * channels + c] *= g;
    }
}

void fadeOut(float *samples, qint64 count, int channels)
{
    for (qint64 f = 0; f < count; ++f) {
        // Reading the gain backwards makes the last frame the quietest: with count 4, it gets
        // gain(0, 4), about 0.04.
        const float g = float(gain(count - 1 - f, count));
        for (int c = 0; c < channels; ++c)
            samples[f * channels + c] *= g;
    }
}

}
