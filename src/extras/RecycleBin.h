#pragma once

#include <QByteArray>
#include <QString>

// Moves files into the desktop trash the way file managers do, so they can
// be restored from there: files on the file system of $XDG_DATA_HOME go to
// its "Trash" folder, files on other mounts to "$top/.Trash/<uid>" (when an
// administrator made a sticky ".Trash") or "$top/.Trash-<uid>" at the top of
// that mount. The file is only ever renamed: when no trash on its own file
// system can take it, it stays where it is.
namespace RecycleBin {

// The only mode there is: into the trash, without asking.
inline constexpr int ToTrash = 1;

struct Result
{
    bool moved = false;
    // Why the file was not moved, worded for the user.
    QString reason;
    // Where the file and its information file went.
    QString trashedPath;
    QString infoPath;
};

// A path's bytes as the Path= line of a .trashinfo wants them: every byte
// except letters, digits, "-._~" and "/" percent-encoded.
QByteArray encodePath(const QByteArray &path);

// The box text for a file the trash could not take.
QString failureText(const QString &path, const QString &reason);

struct Restored
{
    bool restored = false;
    // Why not, worded for the user.
    QString reason;
};

// Puts a file this program moved to the trash back where it was, with its
// bytes, and removes its information file. Nothing is ever overwritten: a
// file now at the old place keeps it. The old folder is made again when it
// was removed meanwhile.
Restored restore(const QString &trashedPath, const QString &infoPath, const QString &originalPath);

}

// Moves the file (or folder) at path into the trash. Mode 1 moves; any other
// mode leaves the file alone, since the program never deletes for good.
RecycleBin::Result SendToRecycleBin(const QString &path, int mode);
