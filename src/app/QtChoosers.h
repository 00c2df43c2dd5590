#pragma once

#include "adding/Choosers.h"

#include <QPointer>
#include <memory>

class QFileDialog;
class QWidget;

// The choosers as Qt's own file dialog, modal over the window. Qt's dialog
// rather than the desktop's: it shows the folder prompt and matches the
// filter without regard to letter case, as the commands need.
class QtChoosers : public Choosers
{
public:
    explicit QtChoosers(QWidget *parent);

    // The dialogs open over this window.
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    QStringList chooseFiles(const QString &title, const QString &filter) override;
    QString chooseSaveFile(const QString &title, const QString &filter, const QString &suffix) override;
    QString chooseListFile(const QString &title, const QString &filter, const QString &suffix,
                           const QString &current) override;
    QString chooseFolder(const QString &prompt, const QString &startFolder) override;

    // The dialogs as the two choosers set them up, not yet shown.
    // The file dialog opens where the last one was left in this run, at
    // first in the home folder, not wherever the program was started.
    static std::unique_ptr<QFileDialog> makeFileDialog(QWidget *parent, const QString &title, const QString &filter,
                                                       const QString &startFolder = QString());
    static std::unique_ptr<QFileDialog> makeFolderDialog(QWidget *parent, const QString &prompt,
                                                         const QString &startFolder);

private:
    QPointer<QWidget> m_parent;
    QString m_lastFilesFolder;
};
