/*
 * Gives tests small tmpfs disks they can fill, empty again or make read-only. enterPrivateMounts
 * moves the process into a mount namespace of its own; when that fails, it keeps the reason in
 * g_noMounts. Every TmpfsMount checks that text first and refuses with it, so the call must come
 * before any mount.
 */
#include "support/SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Empty only after enterPrivateMounts fully succeeded; otherwise it is the reason each TmpfsMount
// reports.
QString g_noMounts = QStringLiteral("enterPrivateMounts() was not called");

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}

void enterPrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        g_noMounts = QStringLiteral("no private mount namespace: ") + errnoText();
        return;
    }
    // Making / recursively private keeps the new tmpfs mounts from spreading back into the parent
    // namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_noMounts = QStringLiteral("mounts cannot be made private: ") + errnoText();
        return;
    }
    g_noMounts.clear();
}

TmpfsMount::TmpfsMount(const QByteArray &options)
{
    if (!g_noMounts.isEmpty()) {
        m_error = g_noMounts;
        return;
    }
    if (::mount("tessaloop-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0)
        m_error = QStringLiteral("mounting a tmpfs failed: ") + errnoText();
    else
        m_mounted = true;
}

TmpfsMount::~TmpfsMount()
{
    // A lazy detach, so a file still open inside does not keep the unmount from going through.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool TmpfsMount::remountReadOnly()
{
    return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool TmpfsMount::fill()
{
    const QByteArray name = QFile::encodeName(m_dir.path() + QStringLiteral("/.filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    ssize_t n = 0;
    // Whole blocks first, then what is left of the last one.
    while ((n = ::write(fd, block.constData(), size_t(block.size()))) > 0) { }
    while ((n = ::write(fd, block.constData(), 1)) > 0) { }
    // Only a write refused for lack of space counts as full; any other error makes fill() return
    // false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void TmpfsMount::makeRoom()
{
    QFile::remove(m_dir.path() + QStringLiteral("/.filler"));
}
