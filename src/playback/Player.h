#pragma once

#include "tags/TrackTags.h"

#include <QString>
#include <functional>

// What the sequencer, the transport commands and start-up need of the media
// player. Positions and durations are seconds; Volume is hundredths of a
// decibel from -10000 (silence) to 0 (full). No member throws or shows
// anything: a failure leaves a neutral value behind.
//
// A player may load in the background (isLoading) and may prepare the next
// section while one plays, so that it follows without a gap
// (canPrepareNext); the members for that have defaults for a player that
// does neither.
class Player
{
public:
    enum StateValue { Stopped = 0, Playing = 1, Paused = 2 };
    enum class Prepared { None, Loading, Loaded, Unplayable };

    virtual ~Player() = default;

    virtual QString fileName() const = 0;
    // Loads the file; afterwards (once isLoading is false) duration,
    // Position and State answer for it.
    virtual void setFileName(const QString &path) = 0;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Does not rewind: Play continues from where it stopped.
    virtual void StopPlaying() = 0;

    virtual double Position() const = 0;
    // Clamped to [0, duration].
    virtual void setPosition(double seconds) = 0;
    // Where the current section ends: the stream ends there, so the end is
    // noticed at once. A value at or before the start, or at or past the end
    // of the file, sets no stop. Seeks keep it; a load clears it.
    virtual void setStopPosition(double seconds) = 0;

    // 0 Stopped, 1 Playing, 2 Paused.
    virtual int State() const = 0;
    virtual double duration() const = 0;

    // What the tags of the file loaded last say, once it is loaded.
    virtual TrackTags tags() const { return {}; }

    virtual int Volume() const = 0;
    // Clamped to [-10000, 0]; kept for every later load.
    virtual void setVolume(int hundredthsOfDecibel) = 0;

    // The stream reached its end (or the section's stop) since the last load
    // or seek.
    virtual bool hasEnded() const = 0;

    // What the player tells, on the UI thread.
    struct Events
    {
        // The stream ended.
        std::function<void()> ended;
        // A load that was in progress has ended, loaded or unplayable.
        std::function<void()> loaded;
        // The file prepared to follow is loaded or unplayable.
        std::function<void()> prepared;
    };
    virtual void setEvents(Events events) = 0;

    // Where in the file the current section really is, less where Position
    // says: a first start placed from an estimate is known exactly only once
    // the file's frames are counted (0 until then, and for exact starts).
    virtual double placementCorrection() const { return 0.0; }
    // Told (on the UI thread) when placementCorrection or duration became
    // exact while a section plays; whoever shows them shows them again.
    virtual void setOnExact(std::function<void()> exact) { (void)exact; }

    // The file given to setFileName is still being loaded.
    virtual bool isLoading() const { return false; }
    // The file loaded last cannot be played: unreadable, no sound in it, or
    // not ready in time.
    virtual bool isUnplayable() const { return false; }

    virtual bool canPrepareNext() const { return false; }
    // Loads the file of the next section in the background; the prepared
    // event comes once it is loaded or unplayable. Replaces whatever was
    // prepared.
    virtual void prepareNext(const QString &path) { (void)path; }
    virtual Prepared preparedStatus() const { return Prepared::None; }
    virtual double preparedDuration() const { return 0.0; }
    // Where the prepared section starts and stops (as setPosition and
    // setStopPosition); from then on it follows the current section without
    // a gap when the current one ends.
    virtual void setPreparedSection(double start, double stop)
    {
        (void)start;
        (void)stop;
    }
    // The prepared section becomes the current one and plays: fileName,
    // duration, Position and State answer for it. What plays is faded out
    // unless the prepared section already follows it. False when nothing
    // loaded is prepared.
    virtual bool playPrepared() { return false; }
    virtual void dropPrepared() {}

    // No output can be opened now (no sound server answers): the section
    // waits where it was heard and goes on once one does.
    virtual bool outputWaiting() const { return false; }
    // The section that plays ends without a report and the prepared one is
    // dropped; the output is made again for the next section. For a run
    // whose sound stopped without the player knowing why.
    virtual void abandonSection() {}
};
