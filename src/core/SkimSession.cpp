#include "SkimSession.h"

#include "HelpText.h"
#include "HotKeyTable.h"
#include "Player.h"
#include "SectionSequencer.h"
#include "TransportCommands.h"
#include "adding/AddCommands.h"
#include "commands/ListCommands.h"
#include "drop/ListDrops.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"
#include "work/PlayListWait.h"

namespace {

QString key(const char *name)
{
    return QLatin1String(name);
}

}

SkimSession::SkimSession(SessionServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_settings(*m_services.settings)
    , m_boxes(*m_services.boxes)
    , m_lists(*m_services.lists)
{
    m_listJobs = std::make_unique<ListJobRunner>(m_pointer);
    m_rebuilder = std::make_unique<PlayListRebuilder>(m_fileList, m_folderList, m_playList, m_boxes, *m_listJobs);
    m_listCommands = std::make_unique<ListCommands>(m_fileList, m_folderList, m_pointer, m_boxes, *m_rebuilder);
    m_playListWait = std::make_unique<PlayListWait>(m_playList, *m_listJobs);
    m_addCommands = std::make_unique<AddCommands>(m_fileList, m_folderList, m_settings, m_boxes,
                                                  *m_services.choosers, *m_listJobs, *m_rebuilder);
    m_listDrops = std::make_unique<ListDrops>(m_fileList, m_folderList, m_boxes, *m_listJobs, *m_rebuilder);

    m_tmrTimer.setInterval(100);
    connect(&m_tmrTimer, &QTimer::timeout, this, &SkimSession::tmrTimer_Timer);
    connect(&m_pointer, &PointerState::changed, this, [this](int kind) {
        // Hovering changes the pointer too; only the hourglass is work.
        static_cast<void>(kind);
        emit busyChanged(m_pointer.isBusy());
    });
    connect(&m_lists, &ListStore::writeFailed, this, [this](const QString &reason) { tellListWrite(false, reason); });
    connect(&m_lists, &ListStore::writeRecovered, this, [this] { tellListWrite(true, QString()); });
    m_settings.setSavedHandler([this] { scheduleSettingsWrite(); });

    const MusicRule rule =
        MusicRule::fromSetting(m_settings.get(QLatin1String(SettingsKeys::AllAudio), QStringLiteral("0")));
    m_rebuilder->setMusicRule(rule);
    m_addCommands->setMusicRule(rule);
}

SkimSession::~SkimSession() = default;

RunState SkimSession::state() const
{
    return m_transport ? m_transport->state() : RunState::Stopped;
}

bool SkimSession::acceptsCommands() const
{
    if (m_commandDepth > 0 || m_shuttingDown || m_boxes.isShowing() || m_playListWait->isHolding())
        return false;
    return !(m_services.dialogOpen && m_services.dialogOpen());
}

void SkimSession::runCommand(const std::function<void()> &command)
{
    ++m_commandDepth;
    command();
    --m_commandDepth;
    if (m_commandDepth == 0)
        emit commandFinished();
}

// ---- Options ----

void SkimSession::setPlayMode(PlayMode mode)
{
    m_playMode = mode;
    saveOptions();
}

void SkimSession::saveOptions()
{
    m_settings.save(key(SettingsKeys::Option1), m_playMode == PlayMode::Random ? QStringLiteral("1") : QStringLiteral("0"));
    m_settings.save(key(SettingsKeys::Option2), m_playMode == PlayMode::InOrder ? QStringLiteral("1") : QStringLiteral("0"));
}

void SkimSession::setSecondsText(const QString &text)
{
    m_secondsText = text;
    m_settings.save(key(SettingsKeys::Text1), text);
    if (m_sequencer)
        m_sequencer->secondsTextChanged();
}

void SkimSession::setVolumeLevel(int level)
{
    const bool changed = level != m_volumeLevel;
    m_volumeLevel = level;
    m_settings.save(key(SettingsKeys::VolumeLevel), QString::number(level));
    if (m_player)
        m_player->setVolume(TransportCommands::SliderToVolume(level));
    if (changed)
        emit volumeLevelChanged(level);
}

// ---- Transport ----

void SkimSession::createPlayer()
{
    m_player = m_services.makePlayer();
    m_sequencer = std::make_unique<SectionSequencer>(*m_player, m_playList, *m_services.random, m_boxes, *this);
    m_transport = std::make_unique<TransportCommands>(*m_player, *m_sequencer, m_boxes);
    // Shown before any box a command shows, as the user sees it.
    m_transport->setStateChanged([this] { emit stateChanged(m_transport->state()); });
}

void SkimSession::runTransport(void (TransportCommands::*command)())
{
    if (acceptsCommands())
        runTransportWithin(command);
}

// Also for a command that is part of another one (the trash command's "Next").
void SkimSession::runTransportWithin(void (TransportCommands::*command)())
{
    if (!m_transport)
        return;
    runCommand([this, command] {
        // Commands given while the first play list is still being made wait
        // for it, so nobody hears "No files added." about lists with files.
        m_playListWait->run([this, command] {
            ((*m_transport).*command)();
            updateSectionTimer();
        });
    });
}

void SkimSession::startStop()
{
    runTransport(&TransportCommands::PushButton1_Click);
}

void SkimSession::pauseResume()
{
    runTransport(&TransportCommands::PushButton4_Click);
}

void SkimSession::previous()
{
    runTransport(&TransportCommands::PushButton6_Click);
}

void SkimSession::next()
{
    runTransport(&TransportCommands::PushButton7_Click);
}

void SkimSession::playEntry(int position)
{
    if (m_fileList.isEmpty() || !m_sequencer || !acceptsCommands())
        return;
    // Entry i of the file list is item i of the play list only once a
    // rebuild has finished, so a click during one waits for it.
    m_playListWait->runAfterListWork([this, position] {
        runCommand([this, position] {
            m_sequencer->state().HoldCurrentItem = true;
            m_sequencer->state().PendingItem = position;
            runTransportWithin(&TransportCommands::PushButton1_Click);
        });
    });
}

void SkimSession::runHotKey(int row)
{
    ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("ProcessMessages"));
    trap.step(108 + 4 * row, [&] {
        switch (HotKeyTable.at(row).command) {
        case HotKeyCommand::Next:
            next();
            break;
        case HotKeyCommand::StartStop:
            startStop();
            break;
        case HotKeyCommand::PauseResume:
            pauseResume();
            break;
        case HotKeyCommand::Previous:
            previous();
            break;
        }
    });
}

void SkimSession::tmrTimer_Timer()
{
    if (!m_sequencer)
        return;
    m_sequencer->tmrTimer_Timer();
    updateSectionTimer();
}

// The section timer only runs while something plays, so a stopped or paused
// program does no work.
void SkimSession::updateSectionTimer()
{
    if (m_player && m_player->State() == Player::Playing)
        enableSectionTimer();
    else
        m_tmrTimer.stop();
}

void SkimSession::enableSectionTimer()
{
    if (!m_tmrTimer.isActive())
        m_tmrTimer.start();
}

void SkimSession::GoToItem(const QString &path)
{
    emit sectionStarted(path);
}

void SkimSession::showHelp()
{
    runCommand([this] {
        ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("PushButton9_Click"));
        trap.step(100, [&] { m_boxes.message(HelpText::message()); });
    });
}
