/*
 * Runs the presence test on a detached thread, which sets one flag per entry in a shared Answers
 * block, while the caller waits on that block's condition variable for at most the limit. The
 * flags set by the time the wait ends become the returned positions, so an entry not yet checked
 * counts as present.
 */
#include "PresenceCheck.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Shared with the checking thread, which may outlive the wait when a check
// hangs in the kernel; it then finishes (or not) on its own.
struct Answers
{
    explicit Answers(qsizetype n)
        : gone(static_cast<size_t>(n))
    {
    }
    std::vector<std::atomic<bool>> gone;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

}

QList<qsizetype> goneEntries(const PathTable &entries, std::function<bool(const QString &)> isPresent,
                             std::chrono::milliseconds limit)
{
    QList<qsizetype> gone;
    if (entries.isEmpty())
        return gone;
    // Both sides hold this through the shared pointer, so a thread still running after the wait
    // writes into memory that stays alive; the entries are captured by value for the same reason.
    auto answers = std::make_shared<Answers>(entries.size());
    std::thread([answers, entries, isPresent = std::move(isPresent)] {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!isPresent(entries.at(i)))
                answers->gone[static_cast<size_t>(i)].store(true, std::memory_order_release);
        }
        // finished is set under the mutex so that the waiting side cannot miss the wake-up between
        // its predicate check and its sleep.
        std::lock_guard lock(answers->mutex);
        answers->finished = true;
        answers->done.notify_all();
    }).detach();

    {
        std::unique_lock lock(answers->mutex);
        answers->done.wait_for(lock, limit, [&] { return answers->finished; });
    }
    // Flags are read whether or not the thread finished; release and acquire make each flag set so
    // far visible, and positions come out ascending because i climbs.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (answers->gone[static_cast<size_t>(i)].load(std::memory_order_acquire))
            gone.append(i);
    }
    return gone;
}
