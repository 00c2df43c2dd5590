#pragma once

#include "ListingGate.h"
#include "playlist/commands/ListCommands.h"
#include "playlist/lists/PathListModel.h"
#include "playlist/lists/PlayList.h"
#include "playlist/lists/PointerState.h"
#include "playlist/rebuild/PlayListRebuilder.h"
#include "playlist/work/ListJobRunner.h"
#include "support/RecordingMessageBoxes.h"

// The parts of the window that the list commands and the rebuild touch,
// wired as the window wires them, with a gate in the rebuild's listing.
struct ListRoom
{
    PathListModel fileList;
    PathListModel folderList;
    PlayList playList;
    PointerState pointer;
    RecordingMessageBoxes boxes;
    ListingGate gate;
    ListJobRunner runner{pointer};
    PlayListRebuilder rebuilder{fileList, folderList, playList, boxes, runner};
    ListCommands commands{fileList, folderList, pointer, boxes, rebuilder};

    ListRoom() { rebuilder.setBuilder(PlayListBuilder(gate.lister())); }

    // Waits until every queued list job has finished; false on timeout.
    bool settle(int timeoutMs = 10000);
};
