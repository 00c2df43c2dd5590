#pragma once

#include "commands/Command.h"

#include <QList>
#include <QObject>
#include <array>
#include <functional>

class MessageBoxes;

// The one way in for a command, whoever gives it (a button, a hot key, the
// desktop portal, the bus, a later start), and the one rule for when it is
// taken: never while a box or a dialog is open, while a command runs, while
// commands wait (for the first play list, for the restored lists) or while
// the program closes. A command given then is dropped, as a hot key pressed
// then always was.
class CommandGate : public QObject
{
    Q_OBJECT

public:
    CommandGate(MessageBoxes &boxes, std::function<bool()> dialogOpen, QObject *parent = nullptr);

    bool accepts() const;
    // Runs the command's handler when the rule takes it; false when dropped.
    bool give(Command command);
    // What a command runs; set once by whoever puts the parts together.
    void handle(Command command, std::function<void()> handler);
    // Runs work as a command, taken or not: nothing else is taken meanwhile,
    // and commandFinished follows the outermost one.
    void run(const std::function<void()> &command);

    // Something holds commands back (the transport waiting for the first
    // play list); asked by the rule.
    void setHoldingTest(std::function<bool()> holding) { m_holding = std::move(holding); }
    // List commands wait for the restored lists, and run in the order given
    // once they are in place.
    void holdListCommands();
    void releaseListCommands();
    // Runs a list command as a command now, or once the lists are in place.
    void runListCommand(std::function<void()> command);
    // Work that must wait for the lists, but is not itself a command.
    void afterListsArrive(std::function<void()> work);

    // From now on nothing is taken.
    void close() { m_closed = true; }
    bool isClosed() const { return m_closed; }

signals:
    // After every command, whoever gave it.
    void commandFinished();

private:
    void runWaiting();

    MessageBoxes &m_boxes;
    std::function<bool()> m_dialogOpen;
    std::function<bool()> m_holding;
    std::array<std::function<void()>, CommandTable.size()> m_handlers;
    QList<std::function<void()>> m_waitingForLists;
    int m_depth = 0;
    bool m_listsHeld = false;
    bool m_runningWaiting = false;
    bool m_closed = false;
};
