/*
 * Runs the FUSE server program from the test binary folder on mountPoint and waits until the
 * kernel reports a FUSE file system there; that check is what isMounted() returns. The destructor
 * kills the server before it lazily unmounts, so reads still hanging fail rather than wait.
 */
#include "support/StalledShare.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

constexpr long FuseMagic = 0x65735546;

bool isFuseMount(const QString &path)
{
    struct statfs fs;
    // statfs reports the type of the file system at path, and it equals FuseMagic only once the
    // server has mounted there.
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 && fs.f_type == FuseMagic;
}

}

StalledShare::StalledShare(const QString &folder, const QString &mountPoint)
    : m_mountPoint(mountPoint)
{
    const QString program = qEnvironmentVariable("TESSALOOP_TEST_BINARY_DIR") + QStringLiteral("/tests/stallfs");
    if (!QFile::exists(QStringLiteral("/dev/fuse")) || !QFile::exists(program))
        return;
    QDir().mkpath(mountPoint);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {folder, mountPoint});
    const QDeadlineTimer deadline(10000);
    // Polls every 20 ms for up to ten seconds, and stops early if the server exits.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning && !isFuseMount(mountPoint))
        QThread::msleep(20);
    m_mounted = isFuseMount(mountPoint);
}

StalledShare::~StalledShare()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The kernel fails the reads still waiting once the server is gone.
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    if (m_mounted)
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
}

QString StalledShare::stalledName(qint64 from, qint64 to, const QString &rest)
{
    // For example, stalledName(100, -1, "a.mp3") gives "stall-100-end-a.mp3".
    return QStringLiteral("stall-%1-%2-%3")
        .arg(from)
        .arg(to < 0 ? QStringLiteral("end") : QString::number(to))
        .arg(rest);
}
