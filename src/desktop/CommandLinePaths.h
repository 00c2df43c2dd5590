#pragma once

#include <QByteArray>
#include <QList>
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
    // Names that are not valid UTF-8, which the lists cannot hold; as given,
    // with the bytes that are no UTF-8 written \xNN.
    QStringList notUtf8;

    // Relative paths are taken from workingFolder; file:// URLs are accepted.
    // The arguments are the bytes the command line gave.
    static CommandLinePaths parse(const QList<QByteArray> &arguments, const QByteArray &workingFolder);
    static CommandLinePaths parse(const QStringList &arguments, const QString &workingFolder);
    // The process's working folder, as the system names it.
    static QByteArray workingFolder();

    bool skippedAny() const { return !missing.isEmpty() || !notUtf8.isEmpty(); }
    // The one message that names every skipped path, each on its own line.
    QString skippedMessage() const;

    // A name for the user: valid UTF-8 as it is, other bytes as \xNN.
    static QString readable(const QByteArray &bytes);
    // The local path an argument names, as bytes: the argument itself, or
    // the decoded path of a file:// URL; empty when it names none (a URL of
    // another scheme or another host).
    static QByteArray localPath(const QByteArray &argument);
    static bool isUtf8(const QByteArray &bytes);
};
