#pragma once

#include "Player.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QtGlobal>

// A player without media: each path loads with the duration set for it,
// positions move only when a test says so, and every command is recorded.
// It loads at once unless loadsInBackground is set, when finishLoad()
// completes the load; it prepares next sections only when prepares is set,
// and finishPrepare() completes that load.
class FakePlayer : public Player
{
public:
    QHash<QString, double> durations; // by path; paths not listed load as 0 s
    QSet<QString> unplayable;         // paths that load as files that cannot be played
    QHash<QString, TrackTags> tagsOf; // by path; none where not listed
    bool loadsInBackground = false;
    bool prepares = false;

    QStringList loads;
    QList<double> seeks; // targets after clamping
    QList<double> stops; // stop positions given
    int plays = 0;
    int pauses = 0;
    int stopsPlaying = 0;
    QStringList preparedLoads;
    struct PreparedSection
    {
        double start;
        double stop;
    };
    QList<PreparedSection> preparedSections;
    int preparedDrops = 0;
    QStringList preparedPlays;
    // No sound server answers while set; sections given up by the watchdog.
    bool waitingForOutput = false;
    int abandoned = 0;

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
    TrackTags tags() const override { return m_loading ? TrackTags() : tagsOf.value(m_fileName); }
    int Volume() const override { return m_volume; }
    void setVolume(int hundredthsOfDecibel) override;
    bool hasEnded() const override { return m_ended; }
    void setEvents(Events events) override { m_events = std::move(events); }

    bool isLoading() const override { return m_loading; }
    bool isUnplayable() const override { return m_unplayable; }

    bool canPrepareNext() const override { return prepares; }
    void prepareNext(const QString &path) override;
    Prepared preparedStatus() const override { return m_prepared; }
    double preparedDuration() const override;
    void setPreparedSection(double start, double stop) override { preparedSections.append({start, stop}); }
    bool playPrepared() override;
    void dropPrepared() override;
    bool outputWaiting() const override { return waitingForOutput; }
    void abandonSection() override { ++abandoned; }

    // Playing time passes: the position moves on, up to the end of the file.
    void advance(double seconds);
    // The stream ends here, as at the end of the file or the section's stop.
    void endStream();
    // The background load ends; the loaded handler runs.
    void finishLoad();
    // The prepared file's load ends; the prepared handler runs.
    void finishPrepare();

private:
    void takeFile(const QString &path);

    QString m_fileName;
    double m_duration = 0.0;
    double m_position = 0.0;
    int m_state = Stopped;
    int m_volume = 0;
    bool m_ended = false;
    bool m_loading = false;
    bool m_unplayable = false;
    Events m_events;
    QString m_preparedPath;
    Prepared m_prepared = Prepared::None;
};

inline void FakePlayer::takeFile(const QString &path)
{
    m_fileName = path;
    m_unplayable = unplayable.contains(path);
    m_duration = m_unplayable ? 0.0 : durations.value(path, 0.0);
    m_position = 0.0;
    m_state = Stopped;
    m_ended = false;
}

inline void FakePlayer::setFileName(const QString &path)
{
    loads.append(path);
    m_fileName = path;
    m_loading = loadsInBackground;
    if (m_loading) {
        m_duration = 0.0;
        m_unplayable = false;
        m_state = Stopped;
        return;
    }
    takeFile(path);
}

inline void FakePlayer::finishLoad()
{
    if (!m_loading)
        return;
    m_loading = false;
    const int state = m_state; // a command given while it loaded holds
    takeFile(m_fileName);
    m_state = state;
    if (m_events.loaded)
        m_events.loaded();
}

inline void FakePlayer::Play()
{
    ++plays;
    if (!m_fileName.isEmpty() && !m_unplayable && !m_loading)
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

inline void FakePlayer::advance(double seconds)
{
    if (m_state == Playing)
        m_position = qMin(m_position + seconds, m_duration);
}

inline void FakePlayer::endStream()
{
    m_ended = true;
    if (m_events.ended)
        m_events.ended();
}

inline void FakePlayer::prepareNext(const QString &path)
{
    preparedLoads.append(path);
    m_preparedPath = path;
    m_prepared = Prepared::Loading;
}

inline double FakePlayer::preparedDuration() const
{
    return m_prepared == Prepared::Loaded ? durations.value(m_preparedPath, 0.0) : 0.0;
}

inline void FakePlayer::finishPrepare()
{
    if (m_prepared != Prepared::Loading)
        return;
    m_prepared = unplayable.contains(m_preparedPath) ? Prepared::Unplayable : Prepared::Loaded;
    if (m_events.prepared)
        m_events.prepared();
}

inline bool FakePlayer::playPrepared()
{
    if (m_prepared != Prepared::Loaded)
        return false;
    preparedPlays.append(m_preparedPath);
    takeFile(m_preparedPath);
    m_position = preparedSections.isEmpty() ? 0.0 : preparedSections.last().start;
    m_state = Playing;
    m_preparedPath.clear();
    m_prepared = Prepared::None;
    return true;
}

inline void FakePlayer::dropPrepared()
{
    if (m_prepared != Prepared::None)
        ++preparedDrops;
    m_preparedPath.clear();
    m_prepared = Prepared::None;
}
