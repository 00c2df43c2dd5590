#pragma once

#include "Mp3FrameScanner.h"
#include "Player.h"

#include <QtGlobal>
#include <mutex>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

// The program's media player on GStreamer's playbin, one file at a time,
// audio only: a file with video reports its video stream but shows nothing.
//
// Stop is a pause that State reports as 0, so the position stays and Play
// continues from it. A seek asked for while not playing is kept and done by
// Play, so a section start costs one seek however often the start is moved.
// Volume, balance and speed are kept and applied to every file loaded later.
class clsMusic : public Player
{
public:
    // Output to the element described by TESSALOOP_AUDIO_SINK (a gst-launch
    // description such as "fakesink sync=true") when it is set, otherwise to
    // the system's default output.
    clsMusic();
    // Output to the element described (empty: the system's default output).
    explicit clsMusic(const QString &audioSinkDescription);
    // Output to this element; the player takes it over.
    explicit clsMusic(GstElement *audioSink);
    ~clsMusic() override;
    clsMusic(const clsMusic &) = delete;
    clsMusic &operator=(const clsMusic &) = delete;

    int Width() const;
    int Height() const;
    void setWindow(qint32 handle) { m_window = handle; }
    qint32 Window() const { return m_window; }

    QString fileName() const override { return m_fileName; }
    void setFileName(const QString &path) override;

    void Play() override;
    void Pause() override;
    void StopPlaying() override;

    double Position() const override;
    void setPosition(double seconds) override;
    void setStopPosition(double seconds) override;

    int State() const override;

    double Speed() const { return m_rate; }
    // Values below 0.1 become 0.1.
    void setSpeed(double rate);

    // An MP3 without a frame count whose frames are still being counted has
    // GStreamer's estimate until the count arrives.
    double duration() const override;

    int Volume() const override { return m_volume; }
    void setVolume(int hundredthsOfDecibel) override;

    int Balance() const { return m_balance; }
    // -10000 left only, 0 centred, 10000 right only.
    void setBalance(int balance);

    bool HasAudio() const { return m_hasAudio; }
    bool HasVideo() const { return m_hasVideo; }

    bool hasEnded() const override { return m_ended; }
    void setEndOfStreamHandler(std::function<void()> handler) override;

    // Linear amplitude for a volume in hundredths of a decibel.
    static double amplitudeFor(int hundredthsOfDecibel);

    // The last start went straight to its frame from the frame positions of
    // the file, not through GStreamer's walk from the start of the file.
    bool lastStartUsedFramePositions() const { return m_lastStartDirect; }

private:
    void build(GstElement *audioSink);
    // Takes over the reference to the sink.
    void useOutput(GstElement *audioSink);
    void unload();
    void readStreams();
    void readDuration();
    void refreshDuration() const;
    // Tells the parser where the frame a little before start lies, so the
    // accurate seek begins there.
    bool pointParserAt(double start);
    GstElement *takeParser();
    static void onElementAdded(GstElement *bin, GstElement *subBin, GstElement *element, void *self);
    void applyVolume();
    void applyBalance();
    // Flushing, accurate seek to start with the kept stop and rate.
    bool seekTo(double start);
    double queryPosition() const;
    bool atEndOfFile() const;
    void onBusMessage(GstMessage *message);
    static int onBusMessageThunk(GstBus *bus, GstMessage *message, void *self);

    GstElement *m_playbin = nullptr;
    GstElement *m_panorama = nullptr;
    unsigned m_busWatch = 0;

    qint32 m_window = 0;
    QString m_fileName;
    bool m_hasAudio = false;
    bool m_hasVideo = false;
    int m_width = 0;
    int m_height = 0;

    // A file is loaded and prerolled; everything below acts on it.
    bool m_loaded = false;
    bool m_stopped = false;
    bool m_ended = false;
    mutable double m_duration = 0.0;
    // The frame count is being made on the worker; its key in the cache.
    mutable QString m_pendingCountKey;
    QString m_tableKey;
    Mp3FrameScanner::Probe m_probe;
    bool m_lastStartDirect = false;
    // The MP3 parser of the loaded file, set from a streaming thread.
    std::mutex m_parserMutex;
    GstElement *m_parser = nullptr;
    std::optional<double> m_pendingStart;
    std::optional<double> m_stop;

    int m_volume = 0;
    int m_balance = 0;
    double m_rate = 1.0;

    std::function<void()> m_endOfStream;
};
