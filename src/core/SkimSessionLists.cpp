/*
 * Turns the session's list actions into commands that run through the command path. Actions that
 * add to or read the file list go through runListCommand or afterListsRead, so they queue until
 * the restored lists are in place; clearing and folder-list keys use runCommand alone.
 * Command-line paths are parsed, then added once lists are read. Their play lists are expanded by
 * the list-job worker. openAndPlayNow and trashCurrentFile then drive the transport's "Next" step
 * once their list work is done.
 */
#include "SkimSession.h"

#include "CommandLinePaths.h"
#include "RecycleBin.h"
#include "SampleFiles.h"
#include "SectionSequencer.h"
#include "TransportCommands.h"
#include "adding/AddCommands.h"
#include "playfiles/PlayListAppend.h"
#include "playfiles/PlayListSave.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "commands/ListCommands.h"
#include "drop/ListDrops.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/PlayListWait.h"

void SkimSession::addFiles()
{
    runListCommand([this] { m_addCommands->PushButton5_Click(); });
}

void SkimSession::addFolderTreeFiles()
{
    runListCommand([this] { m_addCommands->PushButton2_Click(); });
}

void SkimSession::addFolders()
{
    runListCommand([this] { m_addCommands->PushButton15_Click(); });
}

void SkimSession::addSubfolders()
{
    runListCommand([this] { m_addCommands->PushButton21_Click(); });
}

// Goes through runCommand only, so it does not wait for lists still being restored.
void SkimSession::clearFileList()
{
    runCommand([this] { m_listCommands->PushButton11_Click(); });
}

void SkimSession::clearFolderList()
{
    runCommand([this] { m_listCommands->PushButton10_Click(); });
}

void SkimSession::removeSelectedFolder()
{
    runCommand([this] { m_listCommands->ListView3_DblClick(); });
}

void SkimSession::folderListKey(int key)
{
    runCommand([this, key] { m_listCommands->ListView3_KeyDown(key); });
}

void SkimSession::dropOnFileList(const QStringList &paths)
{
    runListCommand([this, paths] { m_listDrops->ListView1_OLEDragDrop(paths); });
}

void SkimSession::dropOnFolderList(const QStringList &paths)
{
    runListCommand([this, paths] { m_listDrops->ListView3_OLEDragDrop(paths); });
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
    // Queued behind any earlier waiting commands, which run in arrival order once the lists are in
    // place.
    afterListsRead([this, paths] { addPathsNow(paths); });
}

void SkimSession::addPathsNow(const CommandLinePaths &paths)
{
    // Play lists are read on the worker; their files join the list afterwards.
    const bool readingLists = !paths.files.isEmpty()
        && AppendExpandingPlayLists(paths.files, m_fileList, m_boxes, *m_listJobs, *m_rebuilder, this);
    // When readingLists is true, AppendExpandingPlayLists has taken over these files and adds them
    // itself, so appending here would add them twice.
    if (!paths.files.isEmpty() && !readingLists)
        m_fileList.appendMany(paths.files);
    if (!paths.folders.isEmpty())
        m_folderList.appendMany(paths.folders);
    // Rebuilds only when this method itself appended something; files handed to the play-list
    // reader are not rebuilt here.
    if ((!paths.files.isEmpty() && !readingLists) || !paths.folders.isEmpty())
        m_rebuilder->CorrelateListviewsWrapper();
    if (paths.skippedAny())
        m_boxes.message(paths.skippedMessage());
}

void SkimSession::openAndPlay(const QString &path)
{
    // The acceptsCommands check comes before queuing, so a path given while commands are refused
    // is dropped, not kept for later.
    if (acceptsCommands())
        afterListsRead([this, path] { openAndPlayNow(path); });
}

void SkimSession::openAndPlayNow(const QString &path)
{
    // The dropped file, if accepted, becomes 1-based entry before + 1: with 4 entries it is entry
    // 5, and PendingItem becomes 5.
    const int before = m_fileList.count();
    runCommand([&] { m_listDrops->ListView1_OLEDragDrop({path}); });
    // Entry i of the file list is item i of the play list once the list
    // work the drop started is done; a pending item plays next in any state.
    m_playListWait->runAfterListWork([this, before] {
        // A drop that added no entry, or a session without a sequencer, plays nothing.
        if (m_fileList.count() <= before || !m_sequencer)
            return;
        runCommand([this, before] {
            m_sequencer->state().HoldCurrentItem = true;
            m_sequencer->state().PendingItem = before + 1;
            runTransportWithin(&TransportCommands::PushButton7_Click);
        });
    });
}

void SkimSession::trashCurrentFile()
{
    runListCommand([this] {
        ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("PushButton8_Click"));
        // Position stays 0 when step 100 finds no selection, and the later steps test for 0 so
        // they do no work.
        int position = 0;
        QString path;
        trap.step(100, [&] {
            position = m_fileList.selectedPosition();
            if (position < 1)
                throw TrapError(TrapErrors::IndexOutOfBounds);
            path = m_fileList.item(position);
        });
        // Stays false when the recycle bin refuses the file. The entry still leaves the file list
        // at 104, but the play list keeps the path.
        bool moved = false;
        trap.step(102, [&] {
            if (position == 0)
                return; // nothing selected: nothing to move
            const RecycleBin::Result result = SendToRecycleBin(path, RecycleBin::ToTrash);
            moved = result.moved;
            if (!moved)
                m_boxes.message(RecycleBin::failureText(path, result.reason));
        });
        // The entry read at 100 goes, even if a box above let the selection move.
        trap.step(104, [&] {
            // A box shown at 102 lets events run, so the list may have shrunk. A position past its
            // end is reported, not removed.
            if (position == 0 || position > m_fileList.count())
                throw TrapError(TrapErrors::IndexOutOfBounds);
            m_fileList.removeAt(position);
        });
        // The program moved the file away itself, so the play list must not
        // offer it again before the next rebuild.
        if (moved)
            m_playList.removeAll(path);
        // On as after "Next": the next section, "Stop Playing" and "Pause" (106 to 110).
        trap.step(106, [&] { runTransportWithin(&TransportCommands::PushButton7_Click); });
    });
}

void SkimSession::loadSampleFiles()
{
    runListCommand([this] {
        ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("PushButton3_Click"));
        trap.step(100, [&] {
            LoadSampleFiles(m_fileList, m_settings, m_boxes, m_services.programFolder, m_services.openFolder);
        });
        // Rebuilds the play list after the samples were added, even if step 100 reported an error.
        trap.step(110, [&] { m_rebuilder->CorrelateListviewsWrapper(); });
    });
}

MusicRule SkimSession::musicRule() const
{
    return m_rebuilder->musicRule();
}

void SkimSession::setMusicRule(MusicRule rule)
{
    // The rule is stored first, then handed to both the rebuilder and the add commands so adding
    // and rebuilding filter alike. It applies at once, without waiting for restored lists.
    m_settings.save(QLatin1String(SettingsKeys::AllAudio), rule.settingValue());
    m_rebuilder->setMusicRule(rule);
    m_addCommands->setMusicRule(rule);
    m_rebuilder->CorrelateListviewsWrapper();
}

void SkimSession::saveFileListAsPlayList()
{
    runListCommand([this] { PlayListSave::run(m_fileList.items(), *m_services.choosers, m_boxes); });
}
