/*
 * Runs the four add buttons: each opens its chooser under an ErrorTrap that reports for Form1 and
 * the button's procedure, appends what was chosen to the file list or the folder list, and asks
 * the rebuilder to correlate the list views. The two folder-remembering steps share
 * browseRemembered, which reads the start folder from a setting and saves the chosen folder back.
 * Folder walks go to the ListJobRunner as nested stages: the queued lambda returns the work, the
 * work walks and returns a finish, and the finish shows the collected errors before appending.
 * Each stage holds a QPointer, so once this object is gone the later stages do nothing.
 */
#include "adding/AddCommands.h"

#include "PathListModel.h"
#include "adding/Choosers.h"
#include "adding/FolderTreeFiles.h"
#include "adding/WalkedPaths.h"
#include "drop/DropEntry.h"
#include "paths/CleanPath.h"
#include "playfiles/PlayListAppend.h"
#include "playfiles/PlayListFormat.h"
#include "rebuild/CollectedErrors.h"
#include "rebuild/PlayListRebuilder.h"
#include "scan/FolderScan.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"

#include <QPointer>

namespace {

// The module name that every trap in this file reports under.
const QString Form1Module = QStringLiteral("Form1");

}

AddCommands::AddCommands(PathListModel &fileList, PathListModel &folderList, SettingsStore &settings,
                         MessageBoxes &boxes, Choosers &choosers, ListJobRunner &runner, PlayListRebuilder &rebuilder,
                         QObject *parent)
    : QObject(parent)
    , m_fileList(fileList)
    , m_folderList(folderList)
    , m_settings(settings)
    , m_boxes(boxes)
    , m_choosers(choosers)
    , m_runner(runner)
    , m_rebuilder(rebuilder)
{
}

void AddCommands::addFiles()
{
    // A failing step is reported under Form1 and this button's procedure, along with the number
    // that step is given.
    ErrorTrap trap(m_boxes, Form1Module, QStringLiteral("PushButton5_Click"));
    QStringList chosen;
    // The filter offers the music rule's files and the play-list files, joined by the ";;" that
    // separates chooser filters.
    trap.step(100, [&] {
        chosen = m_choosers.chooseFiles(QLatin1String(Choosers::OpenTitle),
                                       m_rule.chooserFilter() + QStringLiteral(";;") + PlayListFiles::chooserFilter());
    });
    // A cancel gives an empty list and falls through to the rebuild, which still runs.
    if (!chosen.isEmpty()) {
        if (chosen.size() == 1) {
            // A chosen play list adds its files and rebuilds once they are read.
            if (AppendExpandingPlayLists(chosen, m_fileList, m_boxes, m_runner, m_rebuilder, this))
                return;
            trap.step(104, [&] { m_fileList.append(chosen.first()); });
        } else {
            QStringList cleaned;
            cleaned.reserve(chosen.size());
            for (const QString &path : std::as_const(chosen))
                cleaned.append(CleanPath(path));
            // As for one file, a true result means the play lists' own job appends and rebuilds,
            // so nothing more is done here.
            if (AppendExpandingPlayLists(cleaned, m_fileList, m_boxes, m_runner, m_rebuilder, this))
                return;
            trap.step(106, [&] { m_fileList.appendMany(cleaned); });
        }
    }
    // Reached on a cancel too, so every click that hands nothing to the play lists ends in a
    // rebuild.
    trap.step(108, [&] { m_rebuilder.CorrelateListviewsWrapper(); });
}

// Steps are numbered from line: the read at line, the dialog at line + 2, the save at line + 4, so
// 102 gives 102, 104 and 106. The setting is saved only when a folder was chosen, so a cancel
// keeps the last folder, and the empty string returned tells the caller to stop.
QString AddCommands::browseRemembered(const SettingKey &key, int line, ErrorTrap &trap)
{
    QString start;
    trap.step(line, [&] { start = m_settings.get(key); });
    QString chosen;
    trap.step(line + 2, [&] { chosen = m_choosers.chooseFolder(QLatin1String(Choosers::FolderPrompt), start); });
    if (!chosen.isEmpty())
        trap.step(line + 4, [&] { m_settings.save(key, chosen); });
    return chosen;
}

void AddCommands::addFolderTreeFiles()
{
    ErrorTrap trap(m_boxes, Form1Module, QStringLiteral("PushButton2_Click"));
    // The patterns are copied from the rule now, so a rule set while the walk waits in the queue
    // does not change this walk.
    const QStringList patterns = m_rule.patterns();
    const QString chosen = browseRemembered(SettingsKeys::LastFolder, 102, trap);
    // A cancel returns before any rebuild.
    if (chosen.isEmpty())
        return;
    // This trap covers only the queueing; the walk's own failures go to the traps inside the job.
    trap.step(110, [&] { AddFolderTreeFiles(chosen, patterns, QStringLiteral("PushButton2_Click"), true); });
}

void AddCommands::AddFolderTreeFiles(const QString &folder, const QStringList &patterns, const QString &procedure,
                                     bool rebuild)
{
    // The object may be destroyed before the stages run; each stage checks the QPointer first and
    // then does nothing.
    QPointer<AddCommands> self(this);
    // Everything is captured by value, so each stage carries its own copies onward.
    m_runner.enqueue([self, folder, patterns, procedure, rebuild]() -> ListJobRunner::Work {
        if (!self)
            return {};
        return [self, folder, patterns, procedure, rebuild]() -> ListJobRunner::Finish {
            // Inside the job, errors are collected rather than shown, and the trap reports into
            // them; 116 numbers any folder whose files cannot be listed.
            CollectedErrors errors;
            ErrorTrap trap(errors, Form1Module, procedure);
            WalkedPaths walked;
            walked.paths = FolderTreeFiles(folder, patterns, errors, &trap, 116);
            walked.keepErrors(errors);
            return [self, walked, procedure, rebuild] {
                if (!self)
                    return;
                // Errors are shown before the paths are appended, the same order the window's
                // thread would have used.
                walked.showErrors(self->m_boxes);
                ErrorTrap trap(self->m_boxes, Form1Module, procedure);
                trap.step(118, [&] { self->m_fileList.appendMany(walked.paths); });
                if (rebuild)
                    trap.step(122, [&] { self->m_rebuilder.CorrelateListviewsWrapper(); });
            };
        };
    });
}

void AddCommands::addFolders()
{
    ErrorTrap trap(m_boxes, Form1Module, QStringLiteral("PushButton15_Click"));
    // Both folder buttons share LastFolderDot, so each opens where either one last chose.
    const QString chosen = browseRemembered(SettingsKeys::LastFolderDot, 100, trap);
    // FolderListEntry adds a trailing "/" and cleans, so "/music" becomes "/music/".
    if (!chosen.isEmpty())
        trap.step(108, [&] { m_folderList.append(FolderListEntry(chosen)); });
    // Runs on a cancel too.
    trap.step(112, [&] { m_rebuilder.CorrelateListviewsWrapper(); });
}

void AddCommands::addSubfolders()
{
    ErrorTrap trap(m_boxes, Form1Module, QStringLiteral("PushButton21_Click"));
    const QString chosen = browseRemembered(SettingsKeys::LastFolderDot, 100, trap);
    // Unlike addFolderTreeFiles, a cancel here still rebuilds.
    if (chosen.isEmpty()) {
        trap.step(116, [&] { m_rebuilder.CorrelateListviewsWrapper(); });
        return;
    }
    // The entry form, with its trailing "/", is what the scan starts from and what leads the
    // appended paths.
    const QString top = FolderListEntry(chosen);
    QPointer<AddCommands> self(this);
    trap.step(110, [&] {
        m_runner.enqueue([self, top]() -> ListJobRunner::Work {
            if (!self)
                return {};
            return [self, top]() -> ListJobRunner::Finish {
                CollectedErrors errors;
                QStringList set{top};
                // GetSubDirectories2016 extends set in place with the folders beneath top and
                // records its failures in errors.
                GetSubDirectories2016(set, true, errors);
                WalkedPaths walked;
                walked.paths.append(top);
                // The chosen folder leads the set unless the scan dropped it
                // as unreadable; either way it is listed once, first.
                for (qsizetype i = (!set.isEmpty() && set.first() == top) ? 1 : 0; i < set.size(); ++i)
                    walked.paths.append(CleanPath(set.at(i)));
                walked.keepErrors(errors);
                return [self, walked] {
                    if (!self)
                        return;
                    walked.showErrors(self->m_boxes);
                    ErrorTrap trap(self->m_boxes, Form1Module, QStringLiteral("PushButton21_Click"));
                    trap.step(114, [&] { self->m_folderList.appendMany(walked.paths); });
                    trap.step(116, [&] { self->m_rebuilder.CorrelateListviewsWrapper(); });
                };
            };
        });
    });
}
