#pragma once

// The core's parts, for tests that drive them through SkimSession.
#include "CommandGate.h"
#include "Culling.h"
#include "Lifecycle.h"
#include "Lists.h"
#include "Options.h"
#include "SkimSession.h"
#include "Transport.h"
#include "commands/Command.h"

#include <QTimer>

// The section timer runs only while something plays.
inline bool sectionTimerRuns(SkimSession &session)
{
    const auto *timer = session.transport().findChild<QTimer *>(QStringLiteral("tmrTimer"));
    return timer && timer->isActive();
}
