#pragma once

#include <QtGlobal>
#include <vector>

// Where the sound begins in interleaved float frames of any channel count and
// rate, after SilenceRule: the first run of SoundMilliseconds of blocks at or
// above the threshold. Pure functions, and a scanner for frames that come a
// buffer at a time.
namespace SilentStart {

// The first frame of the first run of sound, counted from the first frame
// given; -1 when the frames hold none. Within the run's first block the
// start is the first frame whose sample (on any channel) reaches the
// threshold's amplitude, so an onset inside a block is not cut.
qint64 firstSound(const float *samples, qint64 frames, int channels, int rate);

// Whether a section starting at the first frame starts silent: no run of
// sound begins within its first LeadMilliseconds. A run beginning near the
// lead's end is only seen when the frames go on past the lead (a run needs
// SoundMilliseconds of frames); give at least LeadMilliseconds +
// SoundMilliseconds where the file has them.
bool isSilentLead(const float *samples, qint64 frames, int channels, int rate);

// Frames in a block, in the lead, in a run of sound at this rate.
qint64 blockFrames(int rate);
qint64 leadFrames(int rate);
qint64 soundFrames(int rate);

// firstSound over frames handed over a buffer at a time (a decoder's
// output): the answer is the same as for the frames joined.
class Scanner
{
public:
    Scanner(int channels, int rate);

    // Takes the next frames; returns the first sound's frame (counted from
    // the first frame ever given) once found, -1 until then. After it is
    // found, further frames are ignored.
    qint64 feed(const float *samples, qint64 frames);
    qint64 found() const { return m_found; }
    // Frames taken so far.
    qint64 seen() const { return m_seen; }

private:
    void closeBlock();

    int m_channels;
    qint64 m_blockFrames;
    int m_runBlocks;
    double m_thresholdPower;
    float m_thresholdAmplitude;
    qint64 m_seen = 0;
    qint64 m_found = -1;
    // The block being measured: frames so far, each channel's sum of
    // squares, the first frame in it reaching the threshold's amplitude.
    qint64 m_blockFill = 0;
    std::vector<double> m_sums;
    qint64 m_firstLoudFrame = -1;
    // The run of sound blocks so far: its length and its start.
    int m_run = 0;
    qint64 m_runStart = -1;
};

}
