#pragma once

#include <QString>
#include <functional>

// What the sequencer, the transport commands and start-up need of the media
// player. Positions and durations are seconds; Volume is hundredths of a
// decibel from -10000 (silence) to 0 (full). No member throws or shows
// anything: a failure leaves a neutral value behind.
class Player
{
public:
    enum StateValue { Stopped = 0, Playing = 1, Paused = 2 };

    virtual ~Player() = default;

    virtual QString fileName() const = 0;
    // Loads the file at once; afterwards duration, Position and State answer.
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

    virtual int Volume() const = 0;
    // Clamped to [-10000, 0]; kept for every later load.
    virtual void setVolume(int hundredthsOfDecibel) = 0;

    // The stream reached its end (or the section's stop) since the last load
    // or seek.
    virtual bool hasEnded() const = 0;
    // Called on the UI thread when the stream ends.
    virtual void setEndOfStreamHandler(std::function<void()> handler) = 0;
};
