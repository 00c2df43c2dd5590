/*
 * Shows Qt's non-native file dialogs modally over the parent window for four choices: files to
 * open, a file to save, a list file and a folder. The file-open chooser remembers the folder its
 * dialog was left in, and the save chooser starts there too. The list chooser starts at the
 * current list's folder, and the folder chooser starts where it is told. A start folder that is
 * not an existing folder falls back to the home folder. A cancelled dialog gives an empty list or
 * string.
 */
#include "QtChoosers.h"

#include "files/FileChecks.h"

#include <QDir>
#include <QFileDialog>

QtChoosers::QtChoosers(QWidget *parent)
    : m_parent(parent)
{
}

std::unique_ptr<QFileDialog> QtChoosers::makeFileDialog(QWidget *parent, const QString &title, const QString &filter,
                                                        const QString &startFolder)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles lets several files be picked, and each must exist.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(filter);
    dialog->setDirectory(IsFolder(startFolder) ? startFolder : QDir::homePath());
    return dialog;
}

std::unique_ptr<QFileDialog> QtChoosers::makeFolderDialog(QWidget *parent, const QString &prompt,
                                                          const QString &startFolder)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    // The prompt stands above the folder view, where the dialog names the
    // folder it shows.
    dialog->setLabelText(QFileDialog::LookIn, prompt);
    dialog->setDirectory(IsFolder(startFolder) ? startFolder : QDir::homePath());
    return dialog;
}

QStringList QtChoosers::chooseFiles(const QString &title, const QString &filter)
{
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(m_parent, title, filter, m_lastFilesFolder);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    // The folder is kept even when the dialog is cancelled, so the next file-open dialog opens
    // where the user last browsed.
    m_lastFilesFolder = dialog->directory().absolutePath();
    return chosen ? dialog->selectedFiles() : QStringList();
}

QString QtChoosers::chooseSaveFile(const QString &title, const QString &filter, const QString &suffix)
{
    QFileDialog dialog(m_parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    // Starts where the last file-open dialog was left; saving does not change that folder.
    dialog.setDirectory(IsFolder(m_lastFilesFolder) ? m_lastFilesFolder : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string if no file came back.
    return dialog.selectedFiles().value(0);
}

QString QtChoosers::chooseListFile(const QString &title, const QString &filter, const QString &suffix,
                                   const QString &current)
{
    QFileDialog dialog(m_parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Picking a list file that already exists brings no overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    const QFileInfo at(current);
    // For current "/data/lists/a.lst", the dialog opens in "/data/lists" with "a.lst" already
    // selected.
    dialog.setDirectory(IsFolder(at.absolutePath()) ? at.absolutePath() : QDir::homePath());
    dialog.selectFile(at.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString QtChoosers::chooseFolder(const QString &prompt, const QString &startFolder)
{
    const std::unique_ptr<QFileDialog> dialog = makeFolderDialog(m_parent, prompt, startFolder);
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    return dialog->selectedFiles().value(0);
}
