#pragma once

#include <QString>
#include <QStringList>

// The file chooser and the folder chooser that the add commands ask. The
// window shows Qt's dialogs; tests answer from a script, so no modal dialog
// stands in their way.
class Choosers
{
public:
    static constexpr const char *OpenTitle = "Add File(s) - Hold Ctrl or Shift to select multiple files";
    static constexpr const char *FolderPrompt = "Please select folder:";

    virtual ~Choosers() = default;

    // Several files may be chosen; filters are separated by ";;". The full paths in the dialog's order;
    // empty when the user cancels.
    virtual QStringList chooseFiles(const QString &title, const QString &filter) = 0;

    // A file to write, named with the suffix when typed without one; the
    // chooser asks before replacing a file. "" when the user cancels.
    virtual QString chooseSaveFile(const QString &title, const QString &filter, const QString &suffix) = 0;

    // A play list to add to: an existing one, or the name of a new one
    // (given the suffix when typed without one). Nothing is replaced, so the
    // chooser does not ask. Opened at the file `current`. "" on a cancel.
    virtual QString chooseListFile(const QString &title, const QString &filter, const QString &suffix,
                                   const QString &current) = 0;
    // One folder, opened at startFolder when that is a folder. Its path, or
    // "" when the user cancels.
    virtual QString chooseFolder(const QString &prompt, const QString &startFolder) = 0;
};
