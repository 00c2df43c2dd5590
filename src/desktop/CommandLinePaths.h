#pragma once

#include <QString>
#include <QStringList>

// The paths given on the command line, sorted for the two lists: an
// existing file for the file list, an existing folder for the folder list,
// anything else skipped. Order is kept within each kind.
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
