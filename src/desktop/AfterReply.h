#pragma once

#include "BusHost.h"

#include <QObject>
#include <QTimer>
#include <utility>

// Runs what a bus call asked for once control is back in the event loop, so
// the call's reply is on its way first: a command may open a box, and the
// caller must not wait for the user to close it. Dropped when a box or a
// dialog has opened meanwhile, as a hot key would be.
template<class Work> void runAfterReply(QObject *context, BusHost &host, Work work)
{
    QTimer::singleShot(0, context, [&host, work = std::move(work)] {
        if (host.acceptsCommands())
            work();
    });
}
