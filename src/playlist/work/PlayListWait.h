#pragma once

#include <QList>
#include <QObject>

#include <functional>

class ListJobRunner;
class PlayList;

// Holds the transport commands given while the play list is empty only
// because list work (a rebuild, or a scan a rebuild follows) has not finished
// making it. They run in the order given once that work is done or the play
// list has items, so nobody hears "No files added." about lists that hold
// files. A play list with items is never waited for: while a later rebuild
// runs, commands act on the one built before.
class PlayListWait : public QObject
{
    Q_OBJECT

public:
    PlayListWait(const PlayList &playList, const ListJobRunner &runner, QObject *parent = nullptr);

    // Runs the command now, or holds it as above.
    void run(std::function<void()> command);
    // Runs the command once no list work runs, whatever the play list holds,
    // after any command held before it.
    void runAfterListWork(std::function<void()> command);

    // Commands are held.
    bool isHolding() const { return !m_held.isEmpty(); }

private:
    struct Held
    {
        std::function<void()> command;
        bool untilIdle = false;
    };

    bool mustWait(const Held &held) const;
    void runHeld();

    const PlayList &m_playList;
    const ListJobRunner &m_runner;
    QList<Held> m_held;
    bool m_runningHeld = false;
};
