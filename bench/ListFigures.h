#pragma once

#include "BenchStats.h"

#include <QString>

// The play-list rebuild of a folder tree against find on the same tree, and
// adding a folder tree to the file list.
namespace ListFigures {

Samples rebuild(const QString &tree, int runs, bool cold, qsizetype *found = nullptr);
// find TREE -type f -iname '*.mp3' [-readable]
Samples find(const QString &tree, bool readable, int runs, bool cold, qsizetype *found = nullptr);
// "Add All MP3 File(s) In Folder" of the tree until the window answers
// again: the walk (on the worker), the files appended to the file list and
// written to the list store (on the window's thread). walkOnly gets the walk
// alone.
Samples addAllInFolder(const QString &tree, int runs, Samples *walkOnly, qsizetype *added = nullptr);

}
