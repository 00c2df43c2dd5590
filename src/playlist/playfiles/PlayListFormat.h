#pragma once

#include <QString>

// The play-list files of other players the lists take in, told by their
// extension in any letter case: M3U and M3U8, PLS and XSPF.
enum class PlayListFormat { None, M3u, M3u8, Pls, Xspf };

namespace PlayListFiles {

PlayListFormat formatOf(const QString &path);
inline bool isPlayList(const QString &path)
{
    return formatOf(path) != PlayListFormat::None;
}

// The file chooser's filter for them.
QString chooserFilter();

// What one list may be: a larger file is not read, and entries past the
// count are left out. A list of the program's own lists' size fits.
inline constexpr qint64 MaxBytes = 32 * 1024 * 1024;
inline constexpr qsizetype MaxEntries = 100000;

}
