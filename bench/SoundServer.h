#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A PulseAudio daemon of the benchmark's own with a null sink, so figures
// are taken at the sound server, as a listener gets them, without the
// user's server or any sound device. PULSE_SERVER points at it while it lives.
class SoundServer
{
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    bool ok() const { return m_ok; }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QByteArray m_savedServer;
    bool m_ok = false;
};

// What the null sink plays, recorded by parec (16-bit stereo, 44.1 kHz) on a
// thread of its own; every frame carries the time it arrived.
class MonitorRecorder
{
public:
    static constexpr int Rate = 44100;

    // latencyMs: what parec asks of the server; small for arrival times,
    // larger for a recording that must not lose frames on a busy machine.
    MonitorRecorder(const SoundServer &server, int latencyMs);
    ~MonitorRecorder();

    // Louder than this is sound (about -42 dB of full scale).
    static constexpr int Loud = 256;
    // Sound after this long without any starts anew.
    static constexpr qint64 OnsetAfterNs = 50000000;

    bool ok() const { return m_ok; }
    std::vector<qint16> samples() const;
    void clear();
    // Bench-clock nanoseconds at which sound started anew after fromNs; -1
    // when it did not within timeoutMs.
    qint64 firstOnsetAfter(qint64 fromNs, int timeoutMs) const;
    // Waits until there was no sound for quietMs.
    void waitQuiet(int quietMs) const;

private:
    void run();

    pid_t m_parec = -1;
    int m_pipe = -1;
    std::thread m_reader;
    std::atomic<bool> m_quit{false};
    bool m_ok = false;
    mutable std::mutex m_mutex;
    std::vector<qint16> m_samples;
    std::vector<qint64> m_onsets;
    qint64 m_lastLoudNs = 0;
};

// Nanoseconds on one clock shared by the benchmark's figures.
qint64 benchNanoseconds();
