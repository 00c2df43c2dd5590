/*
 * Builds the session's parts in dependency order from the handed-in services, wires their signals,
 * and registers each transport and culling command with the gate; the destructor tears the parts
 * down in reverse. Options come first, since the gate's neighbours (the lists, rounds, transport
 * and start chooser) read them. The transport receives the round's Round and the section-start
 * chooser, while lifecycle and culling take references to most of the rest. Commands from outside
 * enter through the gate, so openAndPlay and showHelp act only when the gate accepts.
 */
#include "SkimSession.h"

#include "CommandGate.h"
#include "CommandLinePaths.h"
#include "Culling.h"
#include "Hooks.h"
#include "PlayList.h"
#include "SectionStarts.h"
#include "HelpText.h"
#include "Lifecycle.h"
#include "Lists.h"
#include "NowPlaying.h"
#include "Options.h"
#include "Rounds.h"
#include "Transport.h"
#include "drop/ListDrops.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/PlayListWait.h"

#include <chrono>

SkimSession::SkimSession(SessionServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Each service pointer used here is dereferenced without a check, so none of them may be null.
    MessageBoxes &boxes = *m_services.boxes;
    m_options = std::make_unique<Options>(*m_services.settings);
    m_gate = std::make_unique<CommandGate>(boxes, m_services.dialogOpen);
    m_lists = std::make_unique<Lists>(Lists::Services{*m_services.settings, boxes, *m_services.choosers, *m_gate,
                                                      *m_options, m_services.programFolder, m_services.openFolder,
                                                      m_services.listFiles});
    // Without a clock service, this gives milliseconds of steady_clock since its epoch; only
    // differences between readings carry meaning.
    const std::function<qint64()> clock = m_services.clock ? m_services.clock : [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    m_rounds = std::make_unique<Rounds>(*m_lists, *m_options, *m_services.listening, *m_gate, boxes);
    m_transport = std::make_unique<Transport>(*m_lists, *m_options, *m_gate, *m_services.random, boxes,
                                              m_rounds->round(), clock);
    // The start is read from the transport when the signal arrives, so it belongs to the section
    // that just started.
    connect(m_transport.get(), &Transport::sectionStarted, m_rounds.get(),
            [this](const QString &path) { m_rounds->sectionStarted(path, m_transport->section().start); });
    m_hooks = std::make_unique<Hooks>(*m_services.listening);
    m_starts = std::make_unique<SectionStarts>(*m_options, *m_hooks, *m_services.random, m_services.probeSound);
    m_transport->useStartChooser(*m_starts);
    // In list order the next files are known: their hooks are found ahead.
    // In random order the next draw is the prepared section's, whose start
    // asks for its hook as soon as it is drawn.
    connect(m_transport.get(), &Transport::sectionStarted, m_hooks.get(), [this] {
        // Look-ahead runs only in list order with Start at the Hook on, beginning from the play
        // list's current item.
        if (m_options->startAtHook() && m_options->playMode() == PlayMode::InOrder)
            m_hooks->lookAhead(m_lists->playList(), m_lists->playList().current());
    });
    m_lifecycle = std::make_unique<Lifecycle>(
        Lifecycle::Services{*m_services.settings, *m_services.lists, *m_services.listening, boxes, *m_options, *m_gate, *m_lists,
                            *m_transport, m_services.programFolder, m_services.makePlayer, m_services.endProcess});

    m_culling = std::make_unique<Culling>(Culling::Services{*m_lists, *m_transport, *m_gate, boxes,
                                                            *m_services.listening, *m_services.settings,
                                                            *m_services.choosers, clock});

    m_nowPlaying = std::make_unique<NowPlaying>(*m_transport, *m_culling);

    // Commands count as held while the lists' play-list wait is holding.
    m_gate->setHoldingTest([this] { return m_lists->playListWait().isHolding(); });
    Transport &t = *m_transport;
    // Each handler keeps a reference to the transport or culling; both are reset in the destructor
    // before the gate goes.
    m_gate->handle(Command::StartStop, [&t] { t.startStop(); });
    m_gate->handle(Command::PauseResume, [&t] { t.pauseResume(); });
    m_gate->handle(Command::Play, [&t] { t.play(); });
    m_gate->handle(Command::Pause, [&t] { t.pause(); });
    m_gate->handle(Command::PlayPause, [&t] { t.playPause(); });
    m_gate->handle(Command::Stop, [&t] { t.stop(); });
    m_gate->handle(Command::Previous, [&t] { t.previous(); });
    m_gate->handle(Command::Next, [&t] { t.next(); });
    Culling &c = *m_culling;
    m_gate->handle(Command::Trash, [&c] { c.trashHeard(); });
    m_gate->handle(Command::Keep, [&c] { c.keepHeard(); });
    m_gate->handle(Command::Restore, [&c] { c.restoreLastTrashed(); });
}

SkimSession::~SkimSession()
{
    // The lifecycle, the culling and the transport hold references into the rest.
    m_nowPlaying.reset();
    m_culling.reset();
    m_lifecycle.reset();
    m_transport.reset();
    m_starts.reset();
    m_hooks.reset();
    m_rounds.reset();
    m_lists.reset();
}

void SkimSession::addCommandLinePaths(const QStringList &arguments, const QString &workingFolder)
{
    addPaths(CommandLinePaths::parse(arguments, workingFolder));
}

void SkimSession::addCommandLinePaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    addPaths(CommandLinePaths::parse(arguments, workingFolder));
}

void SkimSession::addPaths(const CommandLinePaths &paths)
{
    m_lists->addPaths(paths);
}

void SkimSession::openAndPlay(const QString &path)
{
    // Checked before queuing, so a refused command is dropped at once instead of waiting for the
    // lists.
    if (!m_gate->accepts())
        return;
    m_gate->afterListsArrive([this, path] {
        // The count is taken before the drop: with 5 entries before, the new entry is the 6th, and
        // 6 is passed to playEntryNow.
        const int before = m_lists->fileList().count();
        m_lists->dropOnFileList({path});
        // Entry i of the file list is item i of the play list once the list
        // work the drop started is done; the new entry plays next in any state.
        m_transport->playEntryNow(before + 1);
    });
}

void SkimSession::findHooksNow()
{
    // Goes straight to the hooks without passing through the gate.
    m_hooks->findAll(m_lists->playList());
}

void SkimSession::showHelp()
{
    m_gate->run([this] {
        // The message is shown inside a trap step, so anything that goes wrong while showing it is
        // handled by the trap.
        ErrorTrap trap(*m_services.boxes, QStringLiteral("Form1"), QStringLiteral("PushButton9_Click"));
        trap.step(100, [&] { m_services.boxes->message(HelpText::message()); });
    });
}
