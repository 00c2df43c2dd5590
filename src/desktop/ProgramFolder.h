#pragma once

#include <QString>
#include <QStringList>

// Where the files the program looks for beside itself (the samples, the
// cursor files, the skin) are found.
namespace ProgramFolder {

// The companion files present in a folder, by name.
QStringList companionsIn(const QString &folder);

// The executable's own folder when companion files lie beside it (a build
// tree, or a copy unpacked anywhere); otherwise the installed data folder,
// <prefix>/share/tessaloop for an executable in <prefix>/bin, when it exists;
// otherwise the executable's folder.
QString resolve(const QString &executableFolder);

}
