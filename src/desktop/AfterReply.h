#pragma once

#include "MprisHost.h"

#include <QObject>
#include <QTimer>
#include <utility>

// Runs what a bus call asked for once control is back in the event loop, so
// the call's reply is on its way first: a command may open a box, and the
// caller must not wait for the user to close it. Dropped when a box or a
// dialog has opened meanwhile, as a hot key would be.
template<class Command> void runAfterReply(QObject *context, MprisHost &host, Command command)
{
    QTimer::singleShot(0, context, [&host, command = std::move(command)] {
        if (host.acceptsCalls())
            command();
    });
}
