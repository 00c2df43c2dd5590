#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The stored text forms of the file list ("Files") and the folder list
// ("ListView3").
namespace ListFormats {

inline const QString FileSeparator = QStringLiteral("||MySeparator12||");

// Every path followed by the separator; an empty list gives the empty text.
QString fileListText(const QStringList &paths);

// Pieces that are blank after trimming are skipped; the others are kept as
// stored (blanks included) when isPresent says the file is there.
QStringList restoreFileList(const QString &text, const std::function<bool(const QString &)> &isPresent);

// Every folder followed by ";". A folder path may itself hold ";", which the
// plain form would split in two, so the folder text escapes with a backslash:
// ";" is written "\;" and "\" is written "\\". Paths with neither character
// are stored exactly as they are. An unknown escape is read literally.
QString folderListText(const QStringList &folders);

// Pieces that are blank after trimming are skipped; folders are not tested.
QStringList restoreFolderList(const QString &text);

}
