/*
 * Hands out a lister that shares one State with the gate through a shared pointer, so hold,
 * waitUntilHeld and release reach the worker's call wherever the lister was copied to.
 */
#include "ListingGate.h"

#include "scan/FileListing.h"

ListingGate::ListingGate()
    : m_state(std::make_shared<State>())
{
}

PlayListBuilder::FileLister ListingGate::lister() const
{
    return [state = m_state](const QString &folder, const QString &pattern) {
        ++state->calls;
        state->lastThread = QThread::currentThread();
        // The exchange clears the flag as it reads it, so only one call per hold() pauses; it
        // signals entered, then blocks until release() opens the gate.
        if (state->holding.exchange(false)) {
            state->entered.release();
            state->open.acquire();
        }
        return ListFiles(folder, pattern);
    };
}

void ListingGate::hold()
{
    m_state->holding = true;
}

bool ListingGate::waitUntilHeld(int timeoutMs)
{
    return m_state->entered.tryAcquire(1, timeoutMs);
}

void ListingGate::release()
{
    m_state->open.release();
}
