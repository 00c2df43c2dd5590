#pragma once

#include "rebuild/PlayListBuilder.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

// A file lister that can stop a rebuild in the middle: once held, its next
// call waits on the worker until release(), so a test can act while the
// rebuild is in progress. It lists with ListFiles and counts its calls.
class ListingGate
{
public:
    ListingGate();

    PlayListBuilder::FileLister lister() const;

    // The next call waits.
    void hold();
    // Waits (up to the timeout) until a call is waiting; true when one is.
    bool waitUntilHeld(int timeoutMs = 10000);
    void release();

    int calls() const { return m_state->calls; }
    // The thread of the last call.
    QThread *lastThread() const { return m_state->lastThread; }

private:
    struct State
    {
        QSemaphore entered;
        QSemaphore open;
        std::atomic<bool> holding{false};
        std::atomic<int> calls{0};
        std::atomic<QThread *> lastThread{nullptr};
    };
    std::shared_ptr<State> m_state;
};
