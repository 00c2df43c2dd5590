#pragma once

#include "scan/MusicRule.h"

#include <QStringList>

#include "texts/PathTable.h"

#include <functional>

// What a rebuild produces: the new play list and the error boxes met on the way.
struct PlayListBuild
{
    PathTable playList;
    QStringList errorBoxes;
    // Folder-list entries left out because they stopped answering.
    QStringList notAnswering;
};

// Builds the play list from copies of the file list and the folder list:
// every file-list item unchanged and in order, then for each folder-list
// entry that is an existing folder the accepted music files of it and of every
// folder beneath it, breadth-first (each folder's files extension by extension,
// in the rule's order). Synchronous and self-contained, so it runs
// on a worker thread; it shows nothing itself. Each entry is walked on a
// thread of its own, and an entry whose walk stands still (a share that
// stopped answering) is left out, so the rest still plays.
class PlayListBuilder
{
public:
    // How a folder's files are listed: ListFiles, or a stand-in in tests.
    using FileLister = std::function<QStringList(const QString &folder, const QString &pattern)>;

    // Lists each folder's files during the scan, so every folder is read once.
    PlayListBuilder();
    // Lists each folder's files with the lister, after the scan.
    explicit PlayListBuilder(FileLister lister);

    // Which files of the listed folders count; MP3 only until set.
    void setMusicRule(MusicRule rule) { m_rule = rule; }
    MusicRule musicRule() const { return m_rule; }
    // How long an entry's walk may go without a step before the entry is left
    // out (tests shorten it).
    void setStillMs(int ms) { m_stillMs = ms; }
    static constexpr int StillMs = 5000;

    PlayListBuild build(const QStringList &files, const QStringList &folders) const
    {
        return buildFrom(PathTable(files), folders);
    }
    PlayListBuild buildFrom(const PathTable &files, const QStringList &folders) const;

    // Statement numbers shown in the rebuild's error boxes.
    static constexpr int LineCopyFiles = 106;
    static constexpr int LineScanEntry = 116;
    static constexpr int LineListFiles = 122;
    static constexpr int LineAppendFile = 130;

private:
    FileLister m_lister;
    MusicRule m_rule;
    int m_stillMs = StillMs;
};
