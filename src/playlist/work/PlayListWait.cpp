#include "work/PlayListWait.h"

#include "PlayList.h"
#include "work/ListJobRunner.h"

PlayListWait::PlayListWait(const PlayList &playList, const ListJobRunner &runner, QObject *parent)
    : QObject(parent)
    , m_playList(playList)
    , m_runner(runner)
{
    // Queued: the held commands may show boxes, which should not open inside
    // the runner's own finishing step.
    connect(&runner, &ListJobRunner::jobFinished, this, &PlayListWait::runHeld, Qt::QueuedConnection);
}

bool PlayListWait::mustWait(const Held &held) const
{
    return m_runner.isBusy() && (held.untilIdle || m_playList.isEmpty());
}

void PlayListWait::run(std::function<void()> command)
{
    Held held{std::move(command), false};
    // Behind held commands a new one waits its turn too, as it would behind
    // a window that was busy.
    if (isHolding() || mustWait(held)) {
        m_held.append(std::move(held));
        return;
    }
    held.command();
}

void PlayListWait::runAfterListWork(std::function<void()> command)
{
    Held held{std::move(command), true};
    if (isHolding() || mustWait(held)) {
        m_held.append(std::move(held));
        return;
    }
    held.command();
}

void PlayListWait::runHeld()
{
    // A command's box lets events run; the loop below carries on afterwards.
    if (m_runningHeld)
        return;
    m_runningHeld = true;
    while (!m_held.isEmpty() && !mustWait(m_held.constFirst())) {
        const Held held = m_held.takeFirst();
        held.command();
    }
    m_runningHeld = false;
}
