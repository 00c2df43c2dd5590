#pragma once

#include "scan/MusicRule.h"

#include <QObject>
#include <QString>
#include <QStringList>

class Choosers;
class ErrorTrap;
class ListJobRunner;
class MessageBoxes;
class PathListModel;
class PlayListRebuilder;
class SettingsStore;
struct SettingKey;

// The four add buttons. Each asks its chooser, appends to its list and asks
// for a rebuild of the play list; a cancel in "Add All MP3 File(s) In Folder"
// does nothing at all. The folder walks run as list jobs on the worker, with
// the hourglass, after any rebuild or walk before them.
class AddCommands : public QObject
{
    Q_OBJECT

public:
    AddCommands(PathListModel &fileList, PathListModel &folderList, SettingsStore &settings, MessageBoxes &boxes,
                Choosers &choosers, ListJobRunner &runner, PlayListRebuilder &rebuilder, QObject *parent = nullptr);

    // What the file chooser offers and the folder walk of "Add All MP3
    // File(s) In Folder" takes; MP3 only until set.
    void setMusicRule(MusicRule rule) { m_rule = rule; }

    // "Add MP3 File(s)": one chosen file is appended as returned, several
    // are cleaned, in the dialog's order.
    void addFiles();
    // "Add All MP3 File(s) In Folder": every accepted music file of the folder tree.
    void addFolderTreeFiles();
    // "Add Folder(s)": the folder as a folder-list entry.
    void addFolders();
    // "Add All Subfolders In Folder": the folder and every folder beneath it.
    void addSubfolders();

    // Appends the accepted files of the folder tree that match the patterns
    // to the file list once the walk on the worker is over; reports under
    // the named procedure, and rebuilds afterwards when asked.
    void AddFolderTreeFiles(const QString &folder, const QStringList &patterns, const QString &procedure,
                            bool rebuild);

private:
    QString browseRemembered(const SettingKey &key, int line, ErrorTrap &trap);

    PathListModel &m_fileList;
    PathListModel &m_folderList;
    SettingsStore &m_settings;
    MessageBoxes &m_boxes;
    Choosers &m_choosers;
    ListJobRunner &m_runner;
    PlayListRebuilder &m_rebuilder;
    MusicRule m_rule;
};
