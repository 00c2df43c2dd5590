#pragma once

#include <QtGlobal>

// A file's length as its container states it: a count of sample frames at a
// rate. Unknown (0) when the container does not say.
struct ExactLength
{
    qint64 samples = 0;
    int sampleRate = 0;

    bool known() const { return samples > 0 && sampleRate > 0; }
    double seconds() const { return known() ? double(samples) / sampleRate : 0.0; }
};
