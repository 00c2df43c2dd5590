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

}

// Moves the file (or folder) at path into the trash. Mode 1 moves; any other
// mode leaves the file alone, since the program never deletes for good.
RecycleBin::Result SendToRecycleBin(const QString &path, int mode);
