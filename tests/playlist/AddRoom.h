#pragma once

#include "ListRoom.h"
#include "adding/AddCommands.h"
#include "drop/ListDrops.h"
#include "settings/SettingsStore.h"
#include "support/ScriptedChoosers.h"
#include "support/TestHome.h"

#include <QSignalSpy>

// The list room with the add commands and the drops wired to it, on a
// throw-away home whose settings file the commands read and write.
struct AddRoom
{
    TestHome home;
    SettingsStore settings;
    ScriptedChoosers choosers;
    ListRoom room;
    AddCommands commands{room.fileList, room.folderList, settings, room.boxes, choosers, room.runner, room.rebuilder};
    ListDrops drops{room.fileList, room.folderList, room.boxes, room.runner, room.rebuilder};
    QSignalSpy rebuilt{&room.rebuilder, &PlayListRebuilder::rebuilt};

    QString stored(const SettingKey &key) const
    {
        return SettingsStore().get(key.key(), QStringLiteral("<absent>"));
    }
};
