#pragma once

#include <QStringList>

class ListJobRunner;
class MessageBoxes;
class PathListModel;
class PlayListRebuilder;
class QObject;

// Appends paths to the file list with every play list among them replaced
// by the files it names: the lists are read on the worker, after the list
// jobs before, the message about what they did not add comes first, then
// the files join the list in order and one rebuild follows. False, and
// nothing done, when no play list is among the paths. Nothing happens once
// owner is gone.
bool AppendExpandingPlayLists(const QStringList &paths, PathListModel &fileList, MessageBoxes &boxes,
                              ListJobRunner &runner, PlayListRebuilder &rebuilder, QObject *owner);
