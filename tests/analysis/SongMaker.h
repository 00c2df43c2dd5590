#pragma once

#include <QString>
#include <vector>

// Songs of known structure for the hook tests and the benchmark: intro,
// verse, chorus, verse, chorus, bridge, chorus, outro, synthesised from a
// seed. Chords with envelopes, a bass line and drums that are the same in
// verse and chorus; verse and chorus have their own chord progression and
// melody in the song's key, and each repeats with small changes. In some
// songs the chorus is quieter than the verse.
namespace SongMaker {

enum class Part { Intro, Verse, Chorus, Bridge, Outro };

struct Section
{
    Part part;
    double start;
    double end;
};

struct Song
{
    unsigned seed = 0;
    int bpm = 120;
    int key = 0; // the tonic's MIDI note
    bool minor = false;
    bool quietChorus = false; // the chorus 5 dB below the verse
    int barsPerChord = 1;
    double seconds = 0.0;
    std::vector<Section> sections;

    // Whether the moment lies inside one of the choruses.
    bool inChorus(double seconds) const;
    std::vector<Section> choruses() const;
};

// The song a seed makes. targetSeconds > 0 asks for about that length
// (otherwise 2 to 6 minutes, drawn); the tempo is drawn from 70 to 160 bpm.
Song plan(unsigned seed, double targetSeconds = 0.0);

// The song as mono samples at this rate, peaks below full scale.
std::vector<float> render(const Song &song, int rate);

// 16-bit stereo WAV (both channels alike).
bool writeWav(const QString &path, const std::vector<float> &mono, int rate);
// The song as a 44.1 kHz MP3 (160 kbit/s, lame); false when lame failed.
bool writeMp3(const Song &song, const QString &path);

QString describe(const Song &song);

}
