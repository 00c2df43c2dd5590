#pragma once

#include "Round.h"

#include <QObject>
#include <QString>
#include <memory>

class CommandGate;
class ListeningStore;
class Lists;
class MessageBoxes;
class Options;

// The round as the user meets it: kept in the listening store, so it goes on
// after a restart or a crash; how far it got, for the window to show; and
// "Start a New Round".
class Rounds : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *NewRoundQuestion =
        "Start a new round? The %1 files heard in this round count as not heard again.";

    Rounds(Lists &lists, const Options &options, ListeningStore &store, CommandGate &gate, MessageBoxes &boxes,
           QObject *parent = nullptr);
    ~Rounds() override;

    Round &round() { return *m_round; }

    // "heard N of M this round" in random order, "file i of M" in order;
    // empty with neither option or an empty play list.
    QString progress() const { return m_progress; }

    // "Start a New Round": every file unheard again, once the user agrees.
    void startNewRound();
    // A section of this file started at `start` seconds.
    void sectionStarted(const QString &path, double start);

signals:
    void progressChanged(const QString &progress);

private:
    class StoredRound;

    void update();

    Lists &m_lists;
    const Options &m_options;
    CommandGate &m_gate;
    MessageBoxes &m_boxes;
    std::unique_ptr<StoredRound> m_keeper;
    std::unique_ptr<Round> m_round;
    QString m_progress;
};
