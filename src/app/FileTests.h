#pragma once

#include <QString>

// True when the file's last-modified time can be read. Never throws.
bool IsFilePresent(const QString &path);
