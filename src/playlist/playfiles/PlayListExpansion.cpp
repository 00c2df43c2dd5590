/*
 * Walks the paths once, putting in place of each existing play-list file the files ReadPlayList
 * found and keeping every other path as is; the reads are kept so message() can report them.
 */
#include "playfiles/PlayListExpansion.h"

#include "drop/DropEntry.h"
#include "playfiles/PlayListFormat.h"
#include "playfiles/PlayListReport.h"

QString PlayListExpansion::message() const
{
    return PlayListReport(reads);
}

PlayListExpansion ExpandPlayLists(const QStringList &paths)
{
    PlayListExpansion out;
    for (const QString &path : paths) {
        if (PlayListFiles::isPlayList(path) && DropKindOf(path) == DropKind::File) {
            PlayListRead read = ReadPlayList(path);
            out.paths.append(read.files);
            out.reads.append(std::move(read));
        } else {
            out.paths.append(path);
        }
    }
    return out;
}
