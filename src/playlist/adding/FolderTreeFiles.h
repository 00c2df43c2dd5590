#pragma once

#include <QString>
#include <QStringList>

class ErrorReporter;
class ErrorTrap;

// The accepted files matching the patterns in a folder and in every folder
// beneath it, as cleaned paths: the folder's own files first, then those of
// its sub-folders in the breadth-first order of the folder scan; within a
// folder pattern by pattern, each in the order the file system lists them. Names starting with "~" and
// hidden files are left out (IsAcceptedFile), and so is every file that does
// not open for reading.
//
// It walks with the rebuild's scan and reads each folder once. The scan's own
// failures go to scanErrors. A folder whose files cannot be listed is reported
// through listingTrap at listingLine, or skipped in silence when there is no
// trap. Runs on the worker; an interruption request ends it early.
QStringList FolderTreeFiles(const QString &folder, const QStringList &patterns, ErrorReporter &scanErrors,
                            ErrorTrap *listingTrap = nullptr, int listingLine = 0);
