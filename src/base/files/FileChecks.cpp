/*
 * Yes-or-no checks on paths, all built on statPath, which encodes the text in the native file name
 * encoding and calls stat(), so each follows links and answers false on any failure.
 * IsOpenableFile adds the kernel's access answer through mayRead. opensForReading makes a real
 * open relative to a folder descriptor.
 */
#include "files/FileChecks.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool statPath(const QString &path, struct stat &st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // A C call would cut the path at a NUL and look at another file, so such a path is refused
    // outright.
    if (native.contains('\0'))
        return false;
    return ::stat(native.constData(), &st) == 0;
}

bool IsFilePresent(const QString &path)
{
    struct stat st;
    return statPath(path, st);
}

bool IsFolder(const QString &path)
{
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsOpenableFile(const QString &path)
{
    struct stat st;
    if (!statPath(path, st) || !S_ISREG(st.st_mode))
        return false;
    return FileChecks::mayRead(AT_FDCWD, QFile::encodeName(path).constData());
}

bool isNormalFile(const QString &path)
{
    // The dot test looks only at the last name, so a plain file inside a hidden folder still
    // counts.
    if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
        return false;
    struct stat st;
    return statPath(path, st) && S_ISREG(st.st_mode);
}

namespace FileChecks {

bool opensForReading(int dirFd, const char *name)
{
    // O_NONBLOCK keeps a file swapped for a FIFO since the type test from waiting.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool mayRead(int dirFd, const char *name)
{
    return ::faccessat(dirFd, name, R_OK, AT_EACCESS) == 0;
}

}
