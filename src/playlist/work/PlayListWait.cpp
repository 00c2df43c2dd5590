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

bool PlayListWait::mustWait() const
{
    return m_playList.isEmpty() && m_runner.isBusy();
}

void PlayListWait::run(std::function<void()> command)
{
    // Behind held commands a new one waits its turn too, as it would behind
    // a window that was busy.
    if (isHolding() || mustWait()) {
        m_held.append(std::move(command));
        return;
    }
    command();
}

void PlayListWait::runHeld()
{
    // A command's box lets events run; the loop below carries on afterwards.
    if (m_runningHeld)
        return;
    m_runningHeld = true;
    while (!m_held.isEmpty() && !mustWait()) {
        const std::function<void()> command = m_held.takeFirst();
        command();
    }
    m_runningHeld = false;
}
