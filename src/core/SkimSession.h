#pragma once

#include "SessionServices.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

class CommandGate;
class Culling;
class Hooks;
class SectionStarts;
class Lifecycle;
class Lists;
class NowPlaying;
class MessageBoxes;
class Options;
class Rounds;
class Transport;
struct CommandLinePaths;

// The program without its window: the options, the lists, the transport and
// the program's start and end, behind one gate for commands. Whoever gives a
// command (the window, the hot keys, the bus, a later start) goes through
// the gate, and whoever shows something draws it from the parts' state and
// signals.
class SkimSession : public QObject
{
    Q_OBJECT

public:
    explicit SkimSession(SessionServices services, QObject *parent = nullptr);
    ~SkimSession() override;

    Options &options() { return *m_options; }
    CommandGate &gate() { return *m_gate; }
    Lists &lists() { return *m_lists; }
    Transport &transport() { return *m_transport; }
    Lifecycle &lifecycle() { return *m_lifecycle; }
    Culling &culling() { return *m_culling; }
    NowPlaying &nowPlaying() { return *m_nowPlaying; }
    Rounds &rounds() { return *m_rounds; }
    Hooks &hooks() { return *m_hooks; }
    MessageBoxes &boxes() { return *m_services.boxes; }
    // The folder that holds the executable and the files beside it.
    const QString &programFolder() const { return m_services.programFolder; }

    // Paths from a command line join the lists as they would have at that
    // start (relative ones taken from workingFolder). Byte for byte as a
    // command line gives them: a name need not be UTF-8 (the lists cannot
    // hold one that is not, and the message says so).
    void addCommandLinePaths(const QStringList &arguments, const QString &workingFolder);
    void addCommandLinePaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder);
    // A file or folder joins the file list as a drop does, and its (first)
    // file plays next once the play list holds it (the bus's OpenUri).
    void openAndPlay(const QString &path);
    void showHelp();
    // "Find Hooks Now": the whole play list, in the background (Hooks::progress).
    void findHooksNow();

private:
    void addPaths(const CommandLinePaths &paths);

    SessionServices m_services;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<CommandGate> m_gate;
    std::unique_ptr<Lists> m_lists;
    std::unique_ptr<Rounds> m_rounds;
    std::unique_ptr<Hooks> m_hooks;
    std::unique_ptr<SectionStarts> m_starts;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<Lifecycle> m_lifecycle;
    std::unique_ptr<Culling> m_culling;
    std::unique_ptr<NowPlaying> m_nowPlaying;
};
