/*
 * Starts a PulseAudio daemon of the benchmark's own with a null sink named bench, and points
 * PULSE_SERVER at it while the object lives. MonitorRecorder records that sink's monitor through a
 * parec child. A reader thread takes parec's output from a pipe and appends samples and onset
 * times under a mutex, while samples, clear, firstOnsetAfter and waitQuiet read them from other
 * threads. All times come from benchNanoseconds' single clock, so onsets compare directly with the
 * times callers take.
 */
#include "SoundServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// The clock starts at the first call, which returns about 0. call_once makes that start happen
// once even when threads race.
qint64 benchNanoseconds()
{
    static QElapsedTimer clock;
    static std::once_flag started;
    std::call_once(started, [] { clock.start(); });
    return clock.nsecsElapsed();
}

SoundServer::SoundServer()
{
    // Without a temporary folder, ok stays false and nothing is started.
    if (!m_dir.isValid())
        return;
    const QString runtime = m_dir.path() + QStringLiteral("/runtime");
    const QString socket = runtime + QStringLiteral("/native");
    m_address = QStringLiteral("unix:") + socket;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the runtime paths point into the temporary folder, and the session bus address is
    // removed, so the daemon does not use the user's own.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // -n and an empty -F script load only the two modules given. An exit idle time of -1 keeps the
    // daemon running while idle.
    m_daemon.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("-F"), QStringLiteral("/dev/null"),
                    QStringLiteral("--load=module-null-sink sink_name=bench rate=44100"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    // Waits up to 100 × 50 ms = 5 s for the socket to appear, stopping early if the daemon exits.
    for (int i = 0; i < 100 && m_daemon.state() != QProcess::NotRunning && !QFile::exists(socket); ++i)
        QThread::msleep(50);
    m_savedServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", m_address.toUtf8());
    QProcess check;
    check.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    // pactl inherits the new PULSE_SERVER, so a zero exit within 5 s shows this server answers.
    m_ok = check.waitForFinished(5000) && check.exitCode() == 0;
}

SoundServer::~SoundServer()
{
    // A null saved value stands for a variable that was unset before.
    if (m_savedServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", m_savedServer);
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

MonitorRecorder::MonitorRecorder(const SoundServer &server, int latencyMs)
{
    if (!server.ok())
        return;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's write end becomes parec's standard output; the read end is closed in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const QByteArray latency = "--latency-msec=" + QByteArray::number(latencyMs);
    const char *argv[] = {"parec",        "--raw",           "--format=s16le",         "--rate=44100",
                          "--channels=2", latency.constData(), "--device=bench.monitor", nullptr};
    const int spawned = posix_spawnp(&m_parec, "parec", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // On a failed spawn the read end is closed and ok stays false.
    if (spawned != 0) {
        ::close(fds[0]);
        m_parec = -1;
        return;
    }
    m_pipe = fds[0];
    m_ok = true;
    // The thread starts last, once m_pipe is set.
    m_reader = std::thread([this] { run(); });
}

MonitorRecorder::~MonitorRecorder()
{
    m_quit = true;
    // Killing parec first ends the reader's blocking read. Joining before the kill could wait
    // forever.
    if (m_parec > 0) {
        ::kill(m_parec, SIGKILL);
        ::waitpid(m_parec, nullptr, 0);
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_pipe >= 0)
        ::close(m_pipe);
}

void MonitorRecorder::run()
{
    // Small reads straight from the pipe, so each arrival time is close.
    qint16 chunk[2 * 256];
    // A frame is 4 bytes; leftover bytes of a split frame stay at the buffer's start for the next
    // read.
    qint64 held = 0; // bytes of a frame split over two reads
    while (!m_quit) {
        const ssize_t n = ::read(m_pipe, reinterpret_cast<char *>(chunk) + held, sizeof chunk - size_t(held));
        if (n <= 0)
            break;
        const qint64 arrived = benchNanoseconds();
        const qint64 bytes = held + n;
        const qint64 frames = bytes / 4;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.insert(m_samples.end(), chunk, chunk + frames * 2);
        for (qint64 f = 0; f < frames; ++f) {
            if (qAbs(int(chunk[2 * f])) <= Loud && qAbs(int(chunk[2 * f + 1])) <= Loud)
                continue;
            // The frame arrived this long before the read's last one.
            const qint64 at = arrived - (frames - 1 - f) * 1000000000LL / Rate;
            // A frame is loud when either channel exceeds 256. It starts an onset only after more
            // than 50 ms with no loud frame.
            if (at - m_lastLoudNs > OnsetAfterNs)
                m_onsets.push_back(at);
            m_lastLoudNs = at;
        }
        // For example, 1023 bytes give 255 frames and 3 held bytes.
        held = bytes - frames * 4;
        std::memmove(chunk, reinterpret_cast<char *>(chunk) + frames * 4, size_t(held));
    }
}

std::vector<qint16> MonitorRecorder::samples() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, taken under the lock.
    return m_samples;
}

void MonitorRecorder::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the samples go; onsets and the last loud time stay.
    m_samples.clear();
}

qint64 MonitorRecorder::firstOnsetAfter(qint64 fromNs, int timeoutMs) const
{
    // With timeoutMs 0, the onsets are checked once. Otherwise they are polled every 0.5 ms until
    // the deadline.
    const qint64 until = benchNanoseconds() + qint64(timeoutMs) * 1000000;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (qint64 at : m_onsets)
                if (at >= fromNs)
                    return at;
        }
        if (benchNanoseconds() >= until)
            return -1;
        QThread::usleep(500);
    }
}

void MonitorRecorder::waitQuiet(int quietMs) const
{
    // Gives up after 10 s even if sound never stops.
    const qint64 until = benchNanoseconds() + 10000000000LL;
    while (benchNanoseconds() < until) {
        qint64 last = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            last = m_lastLoudNs;
        }
        // When nothing loud has been heard yet, last is 0, so the wait ends as soon as quietMs
        // have passed on the bench clock.
        if (benchNanoseconds() - last > qint64(quietMs) * 1000000)
            return;
        QThread::msleep(10);
    }
}
