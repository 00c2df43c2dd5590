#pragma once

#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Work that may hang in a system call no one can interrupt (a share that
// stopped answering) runs on a thread of its own while the caller waits for
// as long as it makes progress. After stillMs without a step, or once the
// caller's thread is asked to stop, the caller gives up: the work is asked to
// stop as well and left to end on its own, its result thrown away.
namespace BoundedWork {

template<class Result>
std::optional<Result> run(int stillMs, std::function<Result(std::atomic<quint64> &progress)> work)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable ended;
        std::atomic<quint64> progress{0};
        std::optional<Result> result;
        bool done = false;
        bool abandoned = false;
        QThread *thread = nullptr;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        {
            const std::lock_guard lock(state->mutex);
            state->thread = QThread::currentThread();
            if (state->abandoned)
                state->thread->requestInterruption();
        }
        Result result = work(state->progress);
        {
            const std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->done = true;
            // The adopted thread object goes with this thread.
            state->thread = nullptr;
        }
        state->ended.notify_all();
    }).detach();

    using Clock = std::chrono::steady_clock;
    constexpr auto Look = std::chrono::milliseconds(100);
    std::unique_lock lock(state->mutex);
    quint64 seen = state->progress.load(std::memory_order_relaxed);
    auto lastStep = Clock::now();
    while (!state->done) {
        state->ended.wait_for(lock, Look);
        if (state->done)
            break;
        const quint64 now = state->progress.load(std::memory_order_relaxed);
        if (now != seen) {
            seen = now;
            lastStep = Clock::now();
        }
        if (QThread::currentThread()->isInterruptionRequested()
            || Clock::now() - lastStep >= std::chrono::milliseconds(stillMs)) {
            state->abandoned = true;
            if (state->thread)
                state->thread->requestInterruption();
            return std::nullopt;
        }
    }
    return std::move(state->result);
}

}
