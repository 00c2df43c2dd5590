#include "SkimSession.h"

#include "Player.h"
#include "PresenceCheck.h"
#include "SampleFiles.h"
#include "SectionSequencer.h"
#include "TransportCommands.h"
#include "names/ProductName.h"
#include "files/FileChecks.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "settings/NumberConversion.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "trap/StandardErrorReporter.h"

namespace {

QString key(const char *name)
{
    return QLatin1String(name);
}

// How long start-up waits for the presence of the stored files.
constexpr std::chrono::milliseconds PresenceLimit{1500};

}

bool SkimSession::sampleRecordEmpty() const
{
    return m_settings.get(key(SettingsKeys::Snapshot)).isEmpty();
}

void SkimSession::recordSampleFiles()
{
    RecordSampleFiles(m_services.programFolder, m_settings);
}

void SkimSession::restoreFileList(ErrorTrap &trap)
{
    QString text;
    trap.step(140, [&] { text = m_settings.get(key(SettingsKeys::Files)); });
    if (trap.test(142, [&] { return text.isEmpty(); }))
        return;
    trap.step(144, [&] {
        const QStringList stored = ListFormats::restoreFileList(text, [](const QString &) { return true; });
        m_fileList.appendMany(keepPresent(stored, IsFilePresent, PresenceLimit));
    });
}

void SkimSession::restoreFolderList(ErrorTrap &trap)
{
    QString text;
    trap.step(156, [&] { text = m_settings.get(key(SettingsKeys::FolderList)); });
    if (!text.isEmpty())
        trap.step(158, [&] { m_folderList.appendMany(ListFormats::restoreFolderList(text)); });
}

void SkimSession::rebuildPlayList()
{
    m_rebuilder->CorrelateListviewsWrapper();
}

bool SkimSession::storedOption(const char *name, const char *defaultValue) const
{
    return NumberConversion::strictNumber(m_settings.get(key(name), QLatin1String(defaultValue))) == 1;
}

int SkimSession::storedVolumeLevel() const
{
    const double v = NumberConversion::roundHalfEven(
        NumberConversion::lenientNumber(m_settings.get(key(SettingsKeys::VolumeLevel), QStringLiteral("50"))));
    if (v < 0 || v > 100)
        throw TrapError(TrapErrors::InvalidPropertyValue);
    return static_cast<int>(v);
}

QString SkimSession::storedSecondsText() const
{
    return m_settings.get(key(SettingsKeys::Text1), QStringLiteral("10"));
}

void SkimSession::applyVolumeToPlayer()
{
    if (m_player)
        m_player->setVolume(TransportCommands::SliderToVolume(m_volumeLevel));
}

void SkimSession::holdCurrentItem()
{
    if (m_sequencer)
        m_sequencer->state().HoldCurrentItem = true;
}

void SkimSession::finishStartUp()
{
    m_started = true;
    // Once the window shows, so the user knows where the old settings went.
    const QString backup = m_settings.backupPath();
    if (backup.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, backup] {
        if (!m_shuttingDown)
            m_boxes.message(QStringLiteral("The settings file could not be read. It has been kept unchanged as "
                                           "%1, and %2 starts with its default settings.")
                                .arg(backup, QLatin1String(ProductName)));
    });
}

// With writeNow each list goes to disk at its own step, so a failed write is
// reported at the step that stored the list.
void SkimSession::saveLists(ErrorTrap &trap, bool writeNow)
{
    const auto store = [&](const char *name, const QString &text) {
        m_settings.save(key(name), text);
        if (writeNow && !m_settings.sync())
            throw TrapError(m_settings.writeError().toStdString());
    };
    QString files;
    QString folders;
    trap.step(108, [&] { files = ListFormats::fileListText(m_fileList.items()); });
    trap.step(116, [&] { store(SettingsKeys::Files, files); });
    trap.step(118, [&] { folders = ListFormats::folderListText(m_folderList.items()); });
    trap.step(126, [&] { store(SettingsKeys::FolderList, folders); });
}

void SkimSession::holdListSaves(bool hold)
{
    m_listSavesHeld = hold;
    if (!hold && m_listSaveAfterHold) {
        m_listSaveAfterHold = false;
        scheduleListSave();
    }
}

void SkimSession::scheduleListSave()
{
    // Once per command, however many items it changed: the save runs when
    // control is back in the event loop, and the write follows it.
    if (!m_started || m_listSaveQueued || m_shuttingDown)
        return;
    if (m_listSavesHeld) {
        m_listSaveAfterHold = true;
        return;
    }
    m_listSaveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_listSaveQueued = false;
        if (m_shuttingDown)
            return;
        ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("SaveLists"));
        saveLists(trap, false);
    });
}

// One write however many settings one event changed (a keystroke in the
// seconds box, a command that changed a list), once control is back in the
// event loop.
void SkimSession::scheduleSettingsWrite()
{
    if (m_settingsWriteQueued || m_shuttingDown)
        return;
    m_settingsWriteQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_settingsWriteQueued = false;
        if (!m_shuttingDown)
            writeSettings();
    });
}

void SkimSession::writeSettings()
{
    const bool written = m_settings.sync();
    const QString notice = m_saveNotice.afterWrite(written, m_settings.writeError());
    if (!notice.isEmpty())
        m_boxes.message(notice);
}

void SkimSession::shutdown(CloseCause cause, const std::function<void()> &windowStep)
{
    StandardErrorReporter toStandardError;
    ErrorReporter &reporter = cause == CloseCause::Outside ? static_cast<ErrorReporter &>(toStandardError)
                                                           : static_cast<ErrorReporter &>(m_boxes);
    const auto endProcess = [this] {
        if (m_services.endProcess)
            m_services.endProcess();
    };
    if (m_shuttingDown) {
        // The close box's shutdown waits on one of its boxes: a signal or the
        // logout saves once more without asking and ends the process.
        if (cause == CloseCause::Outside && !m_endingFromOutside) {
            m_endingFromOutside = true;
            ErrorTrap trap(reporter, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
            saveLists(trap, true);
            trap.step(134, endProcess);
        }
        return;
    }
    m_shuttingDown = true;
    ErrorTrap trap(reporter, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
    trap.step(100, [&] {
        if (m_player && m_player->State() != Player::Stopped)
            m_player->StopPlaying();
    });
    trap.step(102, [&] {
        if (windowStep)
            windowStep();
    });
    saveLists(trap, true);
    trap.step(134, endProcess);
}
