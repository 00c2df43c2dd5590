#pragma once

#include <QString>
#include <QStringList>

// The paths given on the command line, sorted for the two lists as a drop
// on the folder list sorts them: a folder becomes a folder-list entry, any
// other existing file goes to the file list, anything else is skipped.
// Order is kept within each kind.
struct CommandLinePaths
{
    // Absolute, as given when given absolute.
    QStringList files;
    // Absolute, each ending in "/".
    QStringList folders;
    // As given.
    QStringList missing;

    // Relative paths are taken from workingFolder; file:// URLs are accepted.
    static CommandLinePaths parse(const QStringList &arguments, const QString &workingFolder);

    // The one message that names every skipped path.
    static QString skippedMessage(const QStringList &missing);
};
