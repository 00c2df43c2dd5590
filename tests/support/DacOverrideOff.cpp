/*
 * Helpers for tests on folder permissions. One drops the calling thread's power to read and search
 * past file modes for the life of an object. One sets a folder's mode for a scope. Two probe
 * whether listing or creating is refused.
 */
#include "support/DacOverrideOff.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Both capability numbers are below 32, so both bits sit in the first of the two capability data
// words.
constexpr unsigned DacBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}

DacOverrideOff::DacOverrideOff()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    // When capget fails nothing is saved and m_dropped stays false, so the destructor does
    // nothing.
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    m_savedEffective[0] = data[0].effective;
    m_savedEffective[1] = data[1].effective;
    // With neither bit set there is nothing to drop, and m_dropped stays false.
    if ((data[0].effective & DacBits) == 0)
        return;
    data[0].effective &= ~DacBits;
    // capset acts on the calling thread only.
    m_dropped = ::syscall(SYS_capset, &header, data) == 0;
}

DacOverrideOff::~DacOverrideOff()
{
    if (!m_dropped)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    // The sets are read afresh, so only the effective set is put back and the other sets stay as
    // they are now.
    data[0].effective = m_savedEffective[0];
    data[1].effective = m_savedEffective[1];
    ::syscall(SYS_capset, &header, data);
}

ModeChange::ModeChange(QString path, unsigned mode)
    : m_path(std::move(path))
{
    struct stat st;
    const QByteArray native = QFile::encodeName(m_path);
    // If stat fails, m_oldMode keeps 0755, and the destructor applies that. The 07777 mask keeps
    // the permission and special bits without the file-type bits.
    if (::stat(native.constData(), &st) == 0)
        m_oldMode = st.st_mode & 07777;
    ::chmod(native.constData(), mode);
}

ModeChange::~ModeChange()
{
    ::chmod(QFile::encodeName(m_path).constData(), m_oldMode);
}

bool listingDenied(const QString &folder)
{
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (d) {
        ::closedir(d);
        return false;
    }
    // Any failure other than EACCES, such as a missing folder, counts as not denied.
    return errno == EACCES;
}

bool canCreateIn(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.probe"));
    // O_EXCL fails on an existing .probe file, so such a file is never touched or unlinked, and
    // that case reads as false.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}
