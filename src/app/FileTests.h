#pragma once

#include <QString>

struct stat;

// stat() of a path given as text, following links. False on any failure,
// also for an empty path or one that cannot be a file name. Never throws.
bool statPath(const QString &path, struct stat &st);

// True when the file's last-modified time can be read. Never throws.
bool IsFilePresent(const QString &path);
