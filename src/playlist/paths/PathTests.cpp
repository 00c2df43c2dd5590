/*
 * Tests paths with stat (through statPath) and, for a regular file, a real open that is closed at
 * once, so only whether the open succeeds counts.
 */
#include "playlist/paths/PathTests.h"

#include "app/FileTests.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsFolder(const QString &path)
{
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsOpenableFile(const QString &path)
{
    struct stat st;
    // The type test comes first, so the open below only ever sees a regular file.
    if (!statPath(path, st) || !S_ISREG(st.st_mode))
        return false;
    return PathTests::opensForReading(AT_FDCWD, QFile::encodeName(path).constData());
}

namespace PathTests {

bool opensForReading(int dirFd, const char *name)
{
    // O_NONBLOCK keeps a file swapped for a FIFO since the type test from waiting.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}
