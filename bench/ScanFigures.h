#pragma once

#include <QString>
#include <QtGlobal>

// The folder scan's reading of folders, by reader: the scan's own
// (DirectoryReader: opendir and readdir), a plain one that opens the folder
// with open() and reads it with fdopendir() and readdir() (ReaddirReader),
// and the getdents64 reader the scan used before (GetdentsReader); each
// doing the rest of the scan's work the same way.
namespace ScanFigures {

enum class Reader { Getdents, Fdopendir, Scan };

struct Run
{
    double wallMs = 0.0;
    // Processor time of the walking thread: less swayed by other work on
    // the machine than the wall-clock time.
    double cpuMs = 0.0;
    qsizetype folders = 0;
    qsizetype files = 0;
};

// Breadth-first from the tree's root, as the rebuild's scan walks: every
// folder opened, its identity taken, its entries read and their kinds
// known; the names of regular files matching "*.mp3" checked for reading
// and kept per folder, sub-folders' names checked and their paths made.
// files: the matching readable files kept.
Run scanWalk(Reader reader, const QString &tree);
// The reader's own part alone: every folder opened and read to its end,
// with the kinds of its entries; files: the regular files met.
Run listing(Reader reader, const QString &tree);
// The scan itself (GetSubDirectories2016 with a file collector), for
// comparison with scanWalk of its own reader.
Run scan(const QString &tree);

// Asks the kernel to drop the cached pages of every folder and file of the
// tree (posix_fadvise DONTNEED), and nothing else's; the number of folders
// and files it asked for.
qsizetype dropTreePages(const QString &tree);

}
