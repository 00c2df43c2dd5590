#pragma once

#include <QString>

// The small file tests. Both follow symbolic links, absorb every failure as
// false and never throw.

// True when the path is a directory.
bool IsFolder(const QString &path);

// True when the path is a regular file that opens for reading. FIFOs,
// sockets and devices are never opened, so the test cannot block.
bool IsOpenableFile(const QString &path);

namespace PathTests {
// Opens and closes name relative to dirFd (AT_FDCWD for a plain path).
// Call only for a regular file.
bool opensForReading(int dirFd, const char *name);
}
