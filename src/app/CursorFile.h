#pragma once

#include <QCursor>
#include <QString>

// Reads a Windows cursor (.cur) or icon (.ico) file as a QCursor. Qt's ico
// reader takes the picture but not a cursor's hot spot, which sits in the
// file's first directory entry. Throws TrapError when the file is unreadable.
QCursor loadCursorFile(const QString &path);
