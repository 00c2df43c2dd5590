#include "SkimSession.h"

#include "Player.h"
#include "RestoredLists.h"
#include "SampleFiles.h"
#include "SectionSequencer.h"
#include "TransportCommands.h"
#include "names/ProductName.h"
#include "files/FileChecks.h"
#include "rebuild/PlayListRebuilder.h"
#include "ListImport.h"
#include "settings/NumberConversion.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "trap/StandardErrorReporter.h"
#include "work/ListJobRunner.h"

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

// The first restore opens the store and, once, takes over the lists an
// earlier version kept in the settings file.
void SkimSession::openListStore()
{
    if (m_listsOpened)
        return;
    m_listsOpened = true;
    if (!m_lists.open())
        throw TrapError(m_lists.writeError().toStdString());
    importLists(m_settings, m_lists);
}

void SkimSession::restoreLists(ErrorTrap &trap)
{
    trap.step(140, [&] { openListStore(); });
    trap.step(156, [&] { openListStore(); });
    // Lists of the usual size are in place when the load returns, as they
    // always were. Reading 100,000 entries and looking for their files takes
    // long enough to be felt: the window shows meanwhile, with the
    // hourglass, and the rebuild asked next runs after this job.
    if (m_lists.count(ListStore::Which::Files) + m_lists.count(ListStore::Which::Folders) <= ReadAtOnceEntries) {
        RestoredLists restored = RestoredLists::read(m_lists, IsFilePresent, PresenceLimit);
        putListsInPlace(restored);
        return;
    }
    m_listsInPlace = false;
    m_listJobs->enqueue([this]() -> ListJobRunner::Work {
        const ListStore *store = &m_lists;
        return [this, store]() -> ListJobRunner::Finish {
            auto restored = std::make_shared<RestoredLists>(RestoredLists::read(*store, IsFilePresent, PresenceLimit));
            return [this, restored] { putListsInPlace(*restored); };
        };
    });
}

void SkimSession::putListsInPlace(RestoredLists &restored)
{
    // The entries found gone leave the store too, as the next save would
    // have left them out.
    m_lists.removeEntries(restored.goneFileIds);
    m_fileList.appendTexts(restored.files);
    m_lists.mirror(ListStore::Which::Files, &m_fileList, std::move(restored.fileIds));
    m_folderList.appendTexts(restored.folders);
    m_lists.mirror(ListStore::Which::Folders, &m_folderList, std::move(restored.folderIds));
    // The models share the texts; nothing else keeps them.
    restored = RestoredLists();
    m_listsInPlace = true;
    emit listsRestored();
    // Not from inside the job's end: a waiting command may open a dialog.
    if (!m_waitingForLists.isEmpty())
        QTimer::singleShot(0, this, &SkimSession::runWaitingForLists);
}

void SkimSession::afterListsRead(std::function<void()> command)
{
    if (m_listsInPlace && m_waitingForLists.isEmpty()) {
        command();
        return;
    }
    m_waitingForLists.append(std::move(command));
}

void SkimSession::runListCommand(std::function<void()> command)
{
    afterListsRead([this, command = std::move(command)] { runCommand(command); });
}

void SkimSession::runWaitingForLists()
{
    // A command's box lets events run; the loop below carries on afterwards.
    if (m_runningWaiting)
        return;
    m_runningWaiting = true;
    while (!m_waitingForLists.isEmpty()) {
        const std::function<void()> command = m_waitingForLists.takeFirst();
        command();
    }
    m_runningWaiting = false;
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
    // Once the window shows, so the user knows where the old files went.
    const QString backup = m_settings.backupPath();
    const QString listsBackup = m_lists.backupPath();
    QTimer::singleShot(0, this, [this, backup, listsBackup] {
        if (m_shuttingDown)
            return;
        if (!backup.isEmpty())
            m_boxes.message(QStringLiteral("The settings file could not be read. It has been kept unchanged as "
                                           "%1, and %2 starts with its default settings.")
                                .arg(backup, QLatin1String(ProductName)));
        if (!listsBackup.isEmpty())
            m_boxes.message(QStringLiteral("The saved lists could not be read. They have been kept unchanged as "
                                           "%1, and %2 starts with empty lists.")
                                .arg(listsBackup, QLatin1String(ProductName)));
    });
}

// Every change of a list is on disk when its command returns; the shutdown
// writes a list only when a change of it could not be written, and reports
// a failure at the step that stored that list. The options pending a write
// go down at the first step.
void SkimSession::saveLists(ErrorTrap &trap)
{
    // Lists not yet in place have not changed, and their models are still
    // empty: nothing of them is written.
    const auto store = [&](ListStore::Which which, const PathListModel &model) {
        if (m_listsInPlace && m_lists.hasUnwritten(which) && !m_lists.writeAll(which, model.items()))
            throw TrapError(m_lists.writeError().toStdString());
    };
    trap.step(116, [&] {
        m_dragBatch.reset();
        if (!m_settings.sync())
            throw TrapError(m_settings.writeError().toStdString());
        store(ListStore::Which::Files, m_fileList);
    });
    trap.step(126, [&] { store(ListStore::Which::Folders, m_folderList); });
}

void SkimSession::holdListSaves(bool hold)
{
    if (hold && !m_dragBatch)
        m_dragBatch = std::make_unique<ListStore::Batch>(m_lists);
    else if (!hold)
        m_dragBatch.reset();
}

// Told once, after the command, as the settings' own failures are.
void SkimSession::tellListWrite(bool written, const QString &reason)
{
    const QString notice = m_listSaveNotice.afterWrite(written, reason);
    if (notice.isEmpty() || m_shuttingDown)
        return;
    QTimer::singleShot(0, this, [this, notice] {
        if (!m_shuttingDown)
            m_boxes.message(notice);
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
            saveLists(trap);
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
    saveLists(trap);
    trap.step(134, endProcess);
}
