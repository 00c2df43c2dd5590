#pragma once

#include <QtGlobal>

// The fade at every cut into and out of a section: a raised cosine, lying
// inside the section, so where the section starts and ends stays as computed.
namespace RaisedCosineFade {

// Long enough that the cut's spectrum falls below the music's above a few
// kilohertz (a raised cosine's splatter drops 18 dB an octave beyond
// 1/length); short enough that a section's first beat keeps its attack and
// the dip at a seam (a fade out, then a fade in) stays under the 10 ms or so
// at which a listener hears a gap.
constexpr int Milliseconds = 5;

// Frames of a fade at this sample rate.
qint64 frames(int rate);

// Gain of frame i of a fade in over n frames (0 <= i < n); a fade out is the
// same read backwards, and the two add up to 1 at every frame.
double gain(qint64 i, qint64 n);

// Multiplies interleaved frames by the fade in over n frames, the first of
// them being frame `first` of the fade; frames past the fade stay as they are.
void fadeIn(float *samples, qint64 frames, int channels, qint64 first, qint64 n);
// Multiplies the frames by a fade out that ends with the last of them.
void fadeOut(float *samples, qint64 frames, int channels);

}
