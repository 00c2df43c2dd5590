#pragma once

#include <QString>

// True when a regular file that is not hidden (no leading dot in its name)
// exists at the path; links are followed. Never throws.
bool isNormalFile(const QString &path);
