#pragma once

#include <QString>
#include <atomic>
#include <chrono>

// Where the sound begins from a moment of a file, as the player hears it:
// a SectionSource of its own (so the same decoder, the same exact start),
// read from there until the first run of sound (SilentStart, SilenceRule) or
// until no run could begin by `latest`. Blocking; meant for a worker thread.
// Every wait is bounded by the deadline; a source still busy then is left to
// end on its own thread.
namespace SoundProbe {

struct Answer
{
    enum class Kind {
        Sound,    // at: where the first run of sound begins (>= from; it may lie past latest)
        NoneBy,   // no run of sound begins at or before latest (nor in the lead)
        Failed    // not readable in time, or no audio
    };
    Kind kind = Kind::Failed;
    double at = 0.0;
};

// stop: set from any thread to give up at once (Failed).
Answer firstSound(const QString &path, double from, double latest, std::chrono::steady_clock::time_point deadline,
                  const std::atomic<bool> *stop = nullptr);

}
