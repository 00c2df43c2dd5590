#pragma once

#include <QString>

struct stat;

// The small file checks. All follow symbolic links, absorb every failure as
// false and never throw.

// stat() of a path given as text. False also for an empty path or one that
// cannot be a file name.
bool statPath(const QString &path, struct stat &st);

// True when the file's last-modified time can be read.
bool IsFilePresent(const QString &path);

// True when the path is a directory.
bool IsFolder(const QString &path);

// True when the path is a regular file that this process may read. Nothing
// is opened, so the check cannot block.
bool IsOpenableFile(const QString &path);

// True when a regular file that is not hidden (no leading dot in its name)
// exists at the path.
bool isNormalFile(const QString &path);

namespace FileChecks {
// Opens and closes name relative to dirFd (AT_FDCWD for a plain path).
// Call only for a regular file.
bool opensForReading(int dirFd, const char *name);
// The kernel's answer to whether an open for reading would be allowed, with
// the effective ids and capabilities an open uses, at half an open's cost.
// It differs from opening only where something other than the permissions
// and ACLs decides at open time: a security module's open hook, a fanotify
// permission watch, a FUSE or network file system whose server refuses the
// open itself, an encrypted file whose key is absent.
bool mayRead(int dirFd, const char *name);
}
