#pragma once

#include "Player.h"
#include "SectionFeeder.h"

#include <QtGlobal>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

// The program's media player. Each section is decoded by a SectionSource of
// its own and written by the SectionFeeder into one OutputStream, so the next
// section joins the last frame of this one, every cut fades, and nothing the
// window's thread calls here ever waits: loads, seeks and state changes run
// on other threads and report back through a bus watched on the window's
// thread. Audio only: a file with video plays its sound.
//
// A new load leaves what plays sounding until the new section plays (or a
// pause or stop), so a section change has no silence in it.
// Stop is a pause that State reports as 0, so Play continues from it.
// The volume is kept for every file loaded later.
class clsMusic : public Player
{
public:

    // Output to the element described (a gst-launch description such as
    // "fakesink sync=true"; empty: the system's default output). Without a
    // description (a null text), the one TESSALOOP_AUDIO_SINK holds, if any.
    explicit clsMusic(const QString &audioSinkDescription = QString());
    // Output to this element; the player takes it over.
    explicit clsMusic(GstElement *audioSink);
    ~clsMusic() override;
    clsMusic(const clsMusic &) = delete;
    clsMusic &operator=(const clsMusic &) = delete;

    QString fileName() const override { return m_current.path; }
    void setFileName(const QString &path) override;

    void Play() override;
    void Pause() override;
    void StopPlaying() override;

    double Position() const override;
    void setPosition(double seconds) override;
    void setStopPosition(double seconds) override;

    int State() const override;

    // An MP3 whose frames were still being counted when it loaded has an
    // estimate until the count arrives.
    double duration() const override;

    TrackTags tags() const override;

    int Volume() const override { return m_volume; }
    void setVolume(int hundredthsOfDecibel) override;

    double placementCorrection() const override;
    void setOnExact(std::function<void()> exact) override { m_onExact = std::move(exact); }

    bool hasEnded() const override { return m_current.ended; }
    void setEvents(Events events) override { m_events = std::move(events); }

    bool isLoading() const override { return m_current.loading; }
    bool isUnplayable() const override { return m_current.unplayable; }

    bool canPrepareNext() const override { return true; }
    void prepareNext(const QString &path) override;
    Prepared preparedStatus() const override;
    double preparedDuration() const override;
    void setPreparedSection(double start, double stop) override;
    bool playPrepared() override;
    void dropPrepared() override;

    bool outputWaiting() const override { return m_feeder && m_feeder->outputWaiting(); }
    void abandonSection() override;

    // The last start went straight to its frame from the frame positions of
    // the file, not through GStreamer's walk from the start of the file.
    bool lastStartUsedFramePositions() const { return m_lastStartDirect; }

private:
    // A file as the window's thread knows it: the one fileName names, or the
    // one prepared to follow.
    struct Slot
    {
        QString path;
        // The source of the section to come, or of the one that plays.
        std::shared_ptr<SectionSource> source;
        bool loading = false;
        bool unplayable = false;
        SectionSource::Streams streams;
        double seconds = 0.0;
        // Where the next section of the file starts, and where it stops.
        std::optional<double> start;
        std::optional<double> stop;
        // The section handed to the feeder (0: none yet) and where it began.
        quint64 sectionId = 0;
        double sectionStart = 0.0;
        // Play once the source stands at the start.
        bool playWhenPositioned = false;
        // The section was handed to the feeder, to play or to follow.
        bool fed = false;
        bool ended = false;
    };

    void build(GstElement *audioSink);
    // The output, made on first use.
    SectionFeeder &feeder();
    Slot load(const QString &path);
    double clamped(double seconds) const;
    // A new section of the current file from its pending start.
    void startSection();
    void position(Slot &slot);
    SectionFeeder::Section section(const Slot &slot) const;
    void applyVolume();
    bool onBusMessage(GstMessage *message);
    void onSourceReport(quint64 id, int stage);
    void onSectionEnded(quint64 id);
    void onExact(quint64 id);
    void sourceLoaded(Slot &slot);
    static int onBusMessageThunk(GstBus *bus, GstMessage *message, void *self);

    QString m_sinkDescription;
    GstBus *m_inbox = nullptr;
    unsigned m_busWatch = 0;
    std::unique_ptr<SectionFeeder> m_feeder;
    quint64 m_nextId = 0;

    Slot m_current;
    Slot m_next;
    int m_state = Stopped;
    bool m_lastStartDirect = false;

    int m_volume = 0;

    Events m_events;
    std::function<void()> m_onExact;
};
