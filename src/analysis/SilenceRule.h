#pragma once

// When a section's start counts as silent, and where the sound begins: the
// one place these numbers live.
//
// The measure is the RMS of 10-ms blocks, taken on the loudest channel and
// compared with the threshold in dBFS (an RMS of 1.0 is 0 dBFS). RMS rather
// than peak: a block's energy is what is heard, and one stray sample (a
// click, a dither spike, a decoder's ringing at the edge of a frame) moves
// a peak far more than the block's RMS.
namespace SilenceRule {

// Below -50 dBFS is silence. Quiet passages of mastered music sit at about
// -40 to -30 dBFS RMS, so -40 dBFS is still music; digital silence is minus
// infinity, dither about -90 dBFS, an MP3's noise in a silent stretch and the
// hiss of an analogue master about -60 to -70 dBFS. -50 dBFS leaves some ten
// decibels to either side.
constexpr double ThresholdDbfs = -50.0;

// The block the level is measured over: short enough to place an onset to
// within a hundredth of a second, long enough to hold half a period of a
// 50 Hz bass.
constexpr int BlockMilliseconds = 10;

// A section whose first quarter second holds no sound starts silent.
constexpr int LeadMilliseconds = 250;

// Sound is what lasts 50 ms in a row (five blocks at or above the
// threshold). Clicks, vinyl crackle and the burst an MP3 decoder may give at
// a file's first frame (one frame is 26 ms at 44.1 kHz) are shorter; a sung
// or played note, even a drum's body, lasts longer. And 50 ms is short
// enough that a start moved to it lands on the note it belongs to.
constexpr int SoundMilliseconds = 50;

// A start moved past where the section still fits in the file is drawn
// again, at most this many times.
constexpr int Redraws = 3;

}
