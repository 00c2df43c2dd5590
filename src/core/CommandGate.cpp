#include "CommandGate.h"

#include "trap/MessageBoxes.h"

#include <QTimer>

namespace {

std::size_t slotOf(Command command)
{
    return static_cast<std::size_t>(command);
}

}

CommandGate::CommandGate(MessageBoxes &boxes, std::function<bool()> dialogOpen, QObject *parent)
    : QObject(parent)
    , m_boxes(boxes)
    , m_dialogOpen(std::move(dialogOpen))
{
}

bool CommandGate::accepts() const
{
    if (m_depth > 0 || m_closed || m_boxes.isShowing() || !m_waitingForLists.isEmpty())
        return false;
    if (m_holding && m_holding())
        return false;
    return !(m_dialogOpen && m_dialogOpen());
}

bool CommandGate::give(Command command)
{
    const std::function<void()> &handler = m_handlers.at(slotOf(command));
    if (!handler || !accepts())
        return false;
    run(handler);
    return true;
}

void CommandGate::handle(Command command, std::function<void()> handler)
{
    m_handlers.at(slotOf(command)) = std::move(handler);
}

void CommandGate::run(const std::function<void()> &command)
{
    ++m_depth;
    command();
    --m_depth;
    if (m_depth == 0)
        emit commandFinished();
}

void CommandGate::holdListCommands()
{
    m_listsHeld = true;
}

void CommandGate::releaseListCommands()
{
    m_listsHeld = false;
    // Not from inside the work that brought the lists: a waiting command may
    // open a dialog.
    if (!m_waitingForLists.isEmpty())
        QTimer::singleShot(0, this, &CommandGate::runWaiting);
}

void CommandGate::afterListsArrive(std::function<void()> work)
{
    // Work that a waiting command gives runs inside it, not behind the rest.
    if (!m_listsHeld && (m_waitingForLists.isEmpty() || m_runningWaiting)) {
        work();
        return;
    }
    m_waitingForLists.append(std::move(work));
}

void CommandGate::runListCommand(std::function<void()> command)
{
    afterListsArrive([this, command = std::move(command)] { run(command); });
}

void CommandGate::runWaiting()
{
    // A command's box lets events run; the loop below carries on afterwards.
    if (m_runningWaiting)
        return;
    m_runningWaiting = true;
    while (!m_waitingForLists.isEmpty() && !m_closed) {
        const std::function<void()> work = m_waitingForLists.takeFirst();
        work();
    }
    m_runningWaiting = false;
}
