/*
 * Stands in for the choosers with four overrides that all work in the same order. Each records its
 * arguments in the matching ...Asked list, runs whileOpen, then takes the front of the matching
 * answer list. Answers are used up one per call, so a test scripts them in the order the code will
 * ask. Once a list is empty, the call returns an empty string or an empty list, which the caller
 * takes as a cancel. The asked lists grow with every call and are never cleared here.
 */
#pragma once

#include "adding/Choosers.h"

#include <QList>
#include <QStringList>
#include <functional>

// Answers the choosers from a script instead of showing a dialog, and
// records how each was asked. An empty script answers as a cancel.
class ScriptedChoosers : public Choosers
{
public:
    struct FilesAsked
    {
        QString title;
        QString filter;
    };
    struct FolderAsked
    {
        QString prompt;
        QString startFolder;
    };

    struct SaveAsked
    {
        QString title;
        QString filter;
        QString suffix;
    };

    // Each entry is one whole selection, so one call can return several files.
    QList<QStringList> fileAnswers;
    QStringList saveAnswers;
    QList<SaveAsked> savesAsked;
    struct ListAsked
    {
        QString title;
        QString filter;
        QString suffix;
        QString current;
    };
    QStringList listAnswers;
    QList<ListAsked> listsAsked;
    QStringList folderAnswers;
    QList<FilesAsked> filesAsked;
    QList<FolderAsked> foldersAsked;
    // Runs while a chooser is "open".
    std::function<void()> whileOpen;

    QStringList chooseFiles(const QString &title, const QString &filter) override
    {
        filesAsked.append({title, filter});
        if (whileOpen)
            whileOpen();
        // The answer is taken after whileOpen, so a hook that appends to fileAnswers still decides
        // this call's answer.
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.takeFirst();
    }

    QString chooseSaveFile(const QString &title, const QString &filter, const QString &suffix) override
    {
        savesAsked.append({title, filter, suffix});
        if (whileOpen)
            whileOpen();
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }

    QString chooseListFile(const QString &title, const QString &filter, const QString &suffix,
                           const QString &current) override
    {
        listsAsked.append({title, filter, suffix, current});
        if (whileOpen)
            whileOpen();
        return listAnswers.isEmpty() ? QString() : listAnswers.takeFirst();
    }

    QString chooseFolder(const QString &prompt, const QString &startFolder) override
    {
        foldersAsked.append({prompt, startFolder});
        if (whileOpen)
            whileOpen();
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
};
