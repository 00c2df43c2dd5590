#pragma once

#include <QStringList>

class ErrorReporter;
class FolderFileCollector;

// Extends a folder set (paths ending in "/") with the folders beneath its
// entries, breadth-first: the entries first, then the accepted folders one
// level down grouped by parent in the parents' order (each group in the file
// system's order), then the next level, and so on. With deeper false only
// the first level is added.
//
// A folder that cannot be read for lack of permission, that vanished or that
// is no longer a directory is removed from the set without a word; other read
// errors end that folder's listing silently. Trash folders are neither walked
// nor kept (DescentRule), and a folder already walked in this scan is not
// walked or kept again, so a link back to an ancestor cannot multiply files.
// Sub-folders with odd names are left out with everything beneath them.
// Entries the caller put in stay unless removed as unreadable.
//
// Unexpected failures go to errors as the scan's own error box. A thread
// interruption request ends the scan early, with the set as far as it got.
//
// With files given, every folder listed is also read for its files, so a
// rebuild need not read it a second time.
void GetSubDirectories2016(QStringList &set, bool deeper, ErrorReporter &errors, FolderFileCollector *files = nullptr);
