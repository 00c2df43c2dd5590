#pragma once

#include "Mp3FrameScanner.h"

#include <QString>
#include <memory>

// Frame tables of long files kept on disk under $XDG_CACHE_HOME, so a file
// walked once is not walked again after the program restarts. Each table
// is a file named after its key, holding the key itself: a table is read back
// only for the same path, size and modification time.
class FrameTableFiles
{
public:
    // Tables of files smaller than this are quicker made again than read.
    static constexpr qint64 WorthKeepingBytes = 4 * 1024 * 1024;
    // The oldest tables go once there are more.
    static constexpr int MaxFiles = 1000;

    // The folder under $XDG_CACHE_HOME (or ~/.cache).
    static QString folder();

    // The table kept for the key, or none (missing, unreadable, another key).
    static std::shared_ptr<Mp3FrameScanner::FrameTable> read(const QString &key);
    // Keeps the table; false when it could not be written.
    static bool write(const QString &key, const Mp3FrameScanner::FrameTable &table);
};
