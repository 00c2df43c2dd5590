/*
 * Turns the file list and the folder list into their stored texts and back. Files are joined by
 * FileSeparator with no escaping, while each folder ends with ";" and uses backslash escapes, so a
 * folder path may hold ";". Each restore walks the text once and drops pieces that are blank after
 * trimming, and the file list also drops paths that isPresent rejects.
 */
#include "settings/ListFormats.h"

namespace ListFormats {

namespace {

bool isBlankPiece(const QString &piece)
{
    return piece.trimmed().isEmpty();
}

const QChar Escape = QLatin1Char('\\');
const QChar FolderSeparator = QLatin1Char(';');

}

QString fileListText(const QStringList &paths)
{
    // Reserved to the exact final length, one separator per path, so the appends below never
    // reallocate.
    QString text;
    qsizetype size = 0;
    for (const QString &p : paths)
        size += p.size() + FileSeparator.size();
    text.reserve(size);
    for (const QString &p : paths) {
        text += p;
        text += FileSeparator;
    }
    return text;
}

QStringList restoreFileList(const QString &text, const std::function<bool(const QString &)> &isPresent)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    // Piece by piece, into a list of the right size: a split would hold a
    // second list of every path at once, the largest lists' peak in memory.
    items.reserve(text.count(FileSeparator) + 1);
    const QStringView all(text);
    qsizetype start = 0;
    // The "<=" lets the last piece run to the end; when the text ends in a separator, start lands
    // on size, that empty piece is skipped, and start then passes size.
    while (start <= all.size()) {
        qsizetype end = all.indexOf(FileSeparator, start);
        if (end < 0)
            end = all.size();
        const QStringView piece = all.sliced(start, end - start);
        start = end + FileSeparator.size();
        if (piece.trimmed().isEmpty())
            continue;
        QString path = piece.toString();
        if (!isPresent(path))
            continue;
        items.append(std::move(path));
    }
    return items;
}

QString folderListText(const QStringList &folders)
{
    QString text;
    for (const QString &f : folders) {
        for (QChar c : f) {
            if (c == FolderSeparator || c == Escape)
                text += Escape;
            text += c;
        }
        text += FolderSeparator;
    }
    return text;
}

QStringList restoreFolderList(const QString &text)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    QString piece;
    auto finishPiece = [&] {
        if (!isBlankPiece(piece))
            items.append(piece);
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only "\;" and "\\" are escapes: "a\;b;c\\;" gives "a;b" and "c\", and a backslash before
        // any other character stays as written.
        if (c == Escape && i + 1 < text.size() && (text.at(i + 1) == FolderSeparator || text.at(i + 1) == Escape)) {
            piece += text.at(++i);
        } else if (c == FolderSeparator) {
            finishPiece();
        } else {
            piece += c;
        }
    }
    finishPiece();
    return items;
}

}
