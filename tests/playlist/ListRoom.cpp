/*
 * Waits, waking on each idle signal, until the list job runner stops being busy or the timeout
 * ends, and reports whether it did.
 */
#include "ListRoom.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

bool ListRoom::settle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (runner.isBusy()) {
        QSignalSpy idle(&runner, &ListJobRunner::idle);
        if (!idle.wait(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))) && deadline.hasExpired())
            return !runner.isBusy();
    }
    return true;
}
