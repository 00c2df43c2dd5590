#pragma once

#include "Player.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QtGlobal>

// A player without media: each path loads with the duration set for it,
// positions move only when a test says so, and every command is recorded.
class FakePlayer : public Player
{
public:
    QHash<QString, double> durations; // by path; paths not listed load as 0 s

    QStringList loads;
    QList<double> seeks; // targets after clamping
    QList<double> stops; // stop positions given
    int plays = 0;
    int pauses = 0;
    int stopsPlaying = 0;

    QString fileName() const override { return m_fileName; }
    void setFileName(const QString &path) override;
    void Play() override;
    void Pause() override;
    void StopPlaying() override;
    double Position() const override { return m_position; }
    void setPosition(double seconds) override;
    void setStopPosition(double seconds) override { stops.append(seconds); }
    int State() const override { return m_state; }
    double duration() const override { return m_duration; }
    int Volume() const override { return m_volume; }
    void setVolume(int hundredthsOfDecibel) override;
    bool hasEnded() const override { return m_ended; }
    void setEndOfStreamHandler(std::function<void()> handler) override;

    // Playing time passes: the position moves on, up to the end of the file.
    void advance(double seconds);
    // The stream ends here, as at the end of the file or the section's stop.
    void endStream();

private:
    QString m_fileName;
    double m_duration = 0.0;
    double m_position = 0.0;
    int m_state = Stopped;
    int m_volume = 0;
    bool m_ended = false;
    std::function<void()> m_endOfStream;
};

inline void FakePlayer::setFileName(const QString &path)
{
    loads.append(path);
    m_fileName = path;
    m_duration = durations.value(path, 0.0);
    m_position = 0.0;
    m_state = Stopped;
    m_ended = false;
}

inline void FakePlayer::Play()
{
    ++plays;
    if (!m_fileName.isEmpty())
        m_state = Playing;
}

inline void FakePlayer::Pause()
{
    ++pauses;
    if (!m_fileName.isEmpty())
        m_state = Paused;
}

inline void FakePlayer::StopPlaying()
{
    ++stopsPlaying;
    m_state = Stopped;
}

inline void FakePlayer::setPosition(double seconds)
{
    m_position = seconds < 0.0 ? 0.0 : qMin(seconds, m_duration);
    m_ended = false;
    seeks.append(m_position);
}

inline void FakePlayer::setVolume(int hundredthsOfDecibel)
{
    m_volume = qBound(-10000, hundredthsOfDecibel, 0);
}

inline void FakePlayer::setEndOfStreamHandler(std::function<void()> handler)
{
    m_endOfStream = std::move(handler);
}

inline void FakePlayer::advance(double seconds)
{
    if (m_state == Playing)
        m_position = qMin(m_position + seconds, m_duration);
}

inline void FakePlayer::endStream()
{
    m_ended = true;
    if (m_endOfStream)
        m_endOfStream();
}
