#pragma once

#include "ListingGate.h"
#include "PathListModel.h"
#include "PlayList.h"
#include "commands/ListCommands.h"
#include "rebuild/PlayListRebuilder.h"
#include "support/RecordingMessageBoxes.h"
#include "work/ListJobRunner.h"

// The parts of the window that the list commands and the rebuild touch,
// wired as the window wires them, with a gate in the rebuild's listing.
struct ListRoom
{
    PathListModel fileList;
    PathListModel folderList;
    PlayList playList;
    RecordingMessageBoxes boxes;
    ListingGate gate;
    ListJobRunner runner;
    PlayListRebuilder rebuilder{fileList, folderList, playList, boxes, runner};
    ListCommands commands{fileList, folderList, boxes, runner, rebuilder};

    ListRoom() { rebuilder.setBuilder(PlayListBuilder(gate.lister())); }

    // Waits until every queued list job has finished; false on timeout.
    bool settle(int timeoutMs = 10000);
};
