#pragma once

#include "PathListModel.h"
#include "PlayList.h"
#include "PointerState.h"
#include "RunState.h"
#include "scan/MusicRule.h"
#include "SequencerHost.h"
#include "SessionServices.h"
#include "ListStore.h"
#include "settings/SaveFailureNotice.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class AddCommands;
struct CommandLinePaths;
class ErrorReporter;
class ErrorTrap;
class ListCommands;
class ListJobRunner;
class ListDrops;
class PlayListRebuilder;
class PlayListWait;
struct RestoredLists;
class SectionSequencer;
class TransportCommands;

// The program without its window: the file list, the folder list, the play
// list, the player with its sequencer and transport, the list work and the
// saving of lists and options. It offers every command and an explicit run
// state and busy state; whoever gives a command (the window, the hot keys,
// the bus, the command line) goes through it, and whoever shows something
// draws it from its state and signals.
class SkimSession : public QObject, public SequencerHost
{
    Q_OBJECT

public:
    using SequencerHost::PlayMode;

    explicit SkimSession(SessionServices services, QObject *parent = nullptr);
    ~SkimSession() override;

    PathListModel &fileList() { return m_fileList; }
    PathListModel &folderList() { return m_folderList; }
    PlayList &playList() { return m_playList; }
    // The pointer the window shows: the hourglass while list work runs.
    PointerState &pointer() { return m_pointer; }
    QTimer &sectionTimer() { return m_tmrTimer; }
    Player *player() { return m_player.get(); }
    const Player *player() const { return m_player.get(); }
    SectionSequencer *sequencer() { return m_sequencer.get(); }
    PlayListRebuilder &rebuilder() { return *m_rebuilder; }
    SettingsStore &settings() { return m_settings; }
    ListStore &listStore() { return m_lists; }
    MessageBoxes &boxes() { return m_boxes; }
    const QString &programFolder() const { return m_services.programFolder; }

    // --- State ---
    RunState state() const;
    // List work (a rebuild, a folder walk) runs: the window shows the hourglass.
    bool isBusy() const { return m_pointer.isBusy(); }
    // The one rule for every caller of a command: none is taken while a box
    // or a dialog is open, while a command runs, or while one waits for the
    // first play list.
    bool acceptsCommands() const;

    // --- Options, saved as they change ---
    PlayMode playMode() const override { return m_playMode; }
    void setPlayMode(PlayMode mode);
    QString secondsText() const override { return m_secondsText; }
    void setSecondsText(const QString &text);
    int volumeLevel() const { return m_volumeLevel; }
    // 0 to 100, as the slider shows it.
    void setVolumeLevel(int level);

    // --- Start-up and shutdown ---
    void createPlayer();
    void recordSampleFiles();
    bool sampleRecordEmpty() const;
    // The lists as the last run left them; entries whose file is gone are
    // dropped. The store is opened here. Up to ReadAtOnceEntries entries in
    // all are read and put in place before this returns; larger lists are
    // read and their files looked for on the list worker, and both lists are
    // put in place at once when that is done (listsRestored), before the
    // play list is rebuilt. Until then list commands wait for them, in order.
    static constexpr qint64 ReadAtOnceEntries = 5000;
    void restoreLists(ErrorTrap &trap);
    // No restore is under way.
    bool listsInPlace() const { return m_listsInPlace; }
    void rebuildPlayList();
    // Stored options, read strictly (a text that is no number fails the step).
    bool storedOption(const char *key, const char *defaultValue) const;
    int storedVolumeLevel() const;
    QString storedSecondsText() const;
    // The player takes the volume level as it stands.
    void applyVolumeToPlayer();
    // In-order play starts with the current item.
    void holdCurrentItem();
    // Lists are saved from here on, so restoring them does not write back.
    void finishStartUp();
    enum class CloseCause { CloseBox, Outside };
    // Stops, saves the lists, ends the process. Only the close box's shutdown
    // may show boxes; one from outside reports to standard error. beforeSave
    // is the window's part (its timer), run at its step.
    void shutdown(CloseCause cause, const std::function<void()> &windowStep = {});
    bool isShuttingDown() const { return m_shuttingDown; }

    // --- Transport ---
    void startStop();
    void pauseResume();
    void previous();
    void next();
    // Plays the file-list entry (1-based) next, as a click on it does.
    void playEntry(int position);
    // The section timer's tick.
    void tmrTimer_Timer();
    // Hot-key row 0 to 4, under the hot-key procedure's error trap.
    void runHotKey(int row);

    // --- Lists ---
    void addFiles();            // "Add MP3 File(s)"
    void addFolderTreeFiles();  // "Add All MP3 File(s) In Folder"
    void addFolders();          // "Add Folder(s)"
    void addSubfolders();       // "Add All Subfolders In Folder"
    void clearFileList();
    void clearFolderList();
    void removeSelectedFolder();        // a double-click on the folder list
    void folderListKey(int key);        // a key on the folder list
    void dropOnFileList(const QStringList &paths);
    void dropOnFolderList(const QStringList &paths);
    void addCommandLinePaths(const QStringList &arguments, const QString &workingFolder);
    // The same, byte for byte as a command line gives them: a name need not
    // be UTF-8 (the lists cannot hold one that is not, and the message says so).
    void addCommandLinePaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder);
    // A file or folder joins the file list as a drop does, and its (first)
    // file plays next once the play list holds it (the bus's OpenUri).
    void openAndPlay(const QString &path);
    void trashCurrentFile();    // "Delete Current MP3 File To Recycling Bin"
    void loadSampleFiles();     // "Load Sample/Example Files"
    void showHelp();
    // What counts as music in folder walks and the file chooser; saved, and
    // the play list is rebuilt by the new rule.
    MusicRule musicRule() const;
    void setMusicRule(MusicRule rule);
    // "Save the file list as a play list…".
    void saveFileListAsPlayList();
    // In-list dragging changes the file list's order many times; it goes to
    // disk in one write, when the drag ends.
    void holdListSaves(bool hold);

signals:
    void stateChanged(RunState state);
    void busyChanged(bool busy);
    void volumeLevelChanged(int level);
    // The restored lists are in place.
    void listsRestored();
    // A section of this file has just started.
    void sectionStarted(const QString &path);
    // After every command, whoever gave it.
    void commandFinished();

private:
    // SequencerHost
    void enableSectionTimer() override;
    void GoToItem(const QString &path) override;

    void runCommand(const std::function<void()> &command);
    void addPaths(const CommandLinePaths &paths);
    void addPathsNow(const CommandLinePaths &paths);
    void openAndPlayNow(const QString &path);
    void runTransport(void (TransportCommands::*command)());
    void runTransportWithin(void (TransportCommands::*command)());
    void updateSectionTimer();
    void saveOptions();
    void openListStore();
    void putListsInPlace(RestoredLists &restored);
    // Runs a list command now, or once the restored lists are in place.
    void afterListsRead(std::function<void()> command);
    // A command that adds to the lists, takes from them or saves them. The
    // clear and remove commands need none: until the lists are in place the
    // window is busy, and they do nothing then.
    void runListCommand(std::function<void()> command);
    void runWaitingForLists();
    void saveLists(ErrorTrap &trap);
    void tellListWrite(bool written, const QString &reason);
    void scheduleSettingsWrite();
    void writeSettings();

    SessionServices m_services;
    SettingsStore &m_settings;
    MessageBoxes &m_boxes;
    ListStore &m_lists;

    PathListModel m_fileList;
    PathListModel m_folderList;
    PlayList m_playList;
    PointerState m_pointer;
    QTimer m_tmrTimer;

    std::unique_ptr<ListJobRunner> m_listJobs;
    std::unique_ptr<PlayListRebuilder> m_rebuilder;
    std::unique_ptr<ListCommands> m_listCommands;
    std::unique_ptr<PlayListWait> m_playListWait;
    std::unique_ptr<AddCommands> m_addCommands;
    std::unique_ptr<ListDrops> m_listDrops;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<SectionSequencer> m_sequencer;
    std::unique_ptr<TransportCommands> m_transport;

    PlayMode m_playMode = PlayMode::Neither;
    QString m_secondsText;
    int m_volumeLevel = 0;

    SaveFailureNotice m_saveNotice;
    SaveFailureNotice m_listSaveNotice;
    std::unique_ptr<ListStore::Batch> m_dragBatch;
    int m_commandDepth = 0;
    bool m_listsInPlace = true;
    QList<std::function<void()>> m_waitingForLists;
    bool m_runningWaiting = false;
    bool m_started = false;
    bool m_listsOpened = false;
    bool m_settingsWriteQueued = false;
    bool m_shuttingDown = false;
    bool m_endingFromOutside = false;
};
