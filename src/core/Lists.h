#pragma once

#include "PathListModel.h"
#include "PlayList.h"

#include <QObject>
#include <QStringList>
#include <memory>

class AddCommands;
class Choosers;
class CommandGate;
class ListCommands;
class ListDrops;
class ListJobRunner;
class MessageBoxes;
class Options;
class PlayListRebuilder;
class PlayListWait;
class SettingsStore;
struct CommandLinePaths;

// The file list, the folder list and the play list built from them, with the
// work that changes them: the add, clear and remove commands, drops, paths
// from outside, the sample files, and the rebuild, all run one job at a time
// on the list worker. The lists are busy while a job runs or waits.
class Lists : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        SettingsStore &settings;
        MessageBoxes &boxes;
        Choosers &choosers;
        CommandGate &gate;
        const Options &options;
        // The folder that holds the executable and the sample folder.
        QString programFolder;
        // Shows a folder in the user's file manager.
        std::function<void(const QString &)> openFolder;
        // How the rebuild lists a folder's files; the file system's own when empty.
        std::function<QStringList(const QString &, const QString &)> listFiles;
    };

    explicit Lists(Services services, QObject *parent = nullptr);
    ~Lists() override;

    PathListModel &fileList() { return m_fileList; }
    PathListModel &folderList() { return m_folderList; }
    PlayList &playList() { return m_playList; }
    // List work runs or waits.
    bool isBusy() const;
    // Transport commands given while the first play list is being made
    // wait here for it.
    PlayListWait &playListWait() { return *m_playListWait; }
    // Runs work on the list worker after the jobs before it.
    ListJobRunner &jobs() { return *m_jobs; }

    // CorrelateListviewsWrapper: the play list is made again from the two lists.
    void rebuild();

    void addFiles(); // "Add MP3 File(s)"
    void addFolderTreeFiles(); // "Add All MP3 File(s) In Folder"
    void addFolders(); // "Add Folder(s)"
    void addSubfolders(); // "Add All Subfolders In Folder"
    void clearFileList();
    void clearFolderList();
    void removeSelectedFolder();
    void dropOnFileList(const QStringList &paths);
    void dropOnFolderList(const QStringList &paths);
    // Paths from a command line: files join the file list (play lists give
    // the files they name), folders the folder list; what was skipped is
    // told in one message.
    void addPaths(const CommandLinePaths &paths);
    void loadSampleFiles(); // "Load Sample/Example Files"
    void saveFileListAsPlayList(); // "Save the file list as a play list…"

signals:
    void busyChanged(bool busy);
    // A new play list is in place.
    void rebuilt();

private:
    Services m_services;
    PathListModel m_fileList;
    PathListModel m_folderList;
    PlayList m_playList;
    std::unique_ptr<ListJobRunner> m_jobs;
    std::unique_ptr<PlayListRebuilder> m_rebuilder;
    std::unique_ptr<PlayListWait> m_playListWait;
    std::unique_ptr<ListCommands> m_editing;
    std::unique_ptr<AddCommands> m_adding;
    std::unique_ptr<ListDrops> m_drops;
};
