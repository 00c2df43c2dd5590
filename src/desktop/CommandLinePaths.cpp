/*
 * Turns command-line arguments into paths for the two lists. Each argument is taken as raw bytes
 * and read as a path or a file: URL. It is made absolute against the working folder, checked for
 * valid UTF-8, and then sorted by the drop rules into folders, files or the skipped lists.
 * readable() renders bytes for the messages about skipped paths, and skippedMessage() joins those
 * into one text.
 */
#include "CommandLinePaths.h"

#include "paths/FileUrl.h"

#include "drop/DropEntry.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>
#include <climits>
#include <unistd.h>
#include <vector>

namespace {

// An absolute path loses its trailing slashes as a relative one does in
// QDir::cleanPath, so both forms of a path give the same entry.
QString withoutTrailingSlashes(QString path)
{
    // Stops at one character, so "/" stays "/" while "/music//" becomes "/music". Segments such as
    // ".." are left as they are.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}

bool CommandLinePaths::isUtf8(const QByteArray &bytes)
{
    // Stateless, so a sequence cut off at the end counts as an error instead of being held back
    // for more input. Only the error flag is used, not the decoded text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder(bytes);
    return !decoder.hasError();
}

QByteArray CommandLinePaths::localPath(const QByteArray &argument)
{
    // Anything else, even "https://...", is taken as a path.
    if (!argument.left(5).toLower().startsWith("file:"))
        return argument;
    return localPathOfFileUrl(argument);
}

QString CommandLinePaths::readable(const QByteArray &bytes)
{
    QString out;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    qsizetype at = 0;
    while (at < bytes.size()) {
        // One whole character from here, or one byte shown as \xNN.
        const uchar lead = static_cast<uchar>(bytes.at(at));
        // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four. A continuation byte or any other byte gets 0 and is escaped at
        // once, so the bytes 61 FF give "a\xFF".
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6       ? 2
            : (lead >> 4) == 0xe       ? 3
            : (lead >> 3) == 0x1e      ? 4
                                       : 0;
        if (length > 0 && at + length <= bytes.size()) {
            const QString character = decoder(bytes.mid(at, length));
            if (!decoder.hasError()) {
                out += character;
                at += length;
                continue;
            }
            // A bad sequence escapes only its lead byte. The bytes after it are tried again on
            // their own.
            decoder.resetState();
        }
        // Always two upper-case hex digits, so byte 0x0A shows as \x0A.
        out += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++at;
    }
    return out;
}

QByteArray CommandLinePaths::workingFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // Empty when getcwd fails, for example when the path does not fit the buffer.
    if (!::getcwd(buffer.data(), buffer.size()))
        return QByteArray();
    return QByteArray(buffer.data());
}

CommandLinePaths CommandLinePaths::parse(const QStringList &arguments, const QString &workingFolder)
{
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.append(argument.toUtf8());
    return parse(bytes, workingFolder.toUtf8());
}

CommandLinePaths CommandLinePaths::parse(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    CommandLinePaths out;
    for (const QByteArray &argument : arguments) {
        // Empty arguments are dropped without being reported.
        if (argument.isEmpty())
            continue;
        QByteArray bytes = localPath(argument);
        if (bytes.isEmpty()) {
            out.missing.append(readable(argument));
            continue;
        }
        // Only a leading slash makes a path absolute. The working folder is joined before the
        // UTF-8 check, so a working folder that is not UTF-8 puts every relative argument into
        // notUtf8.
        const bool relative = !bytes.startsWith('/');
        if (relative)
            bytes = workingFolder + '/' + bytes;
        if (!isUtf8(bytes)) {
            out.notUtf8.append(readable(argument));
            continue;
        }
        QString path = QString::fromUtf8(bytes);
        // Relative paths are cleaned after the join, so "../x" from "/home/a" becomes "/home/x".
        // Absolute ones only lose their trailing slashes.
        path = relative ? QDir::cleanPath(path) : withoutTrailingSlashes(path);
        // They join the lists as the same paths dropped on the folder list would.
        const DropEntry entry = FolderListDropEntry(path);
        switch (entry.kind) {
        case DropKind::Folder:
            out.folders.append(entry.text);
            break;
        case DropKind::File:
            out.files.append(entry.text);
            break;
        case DropKind::Unreadable:
            out.missing.append(readable(argument));
            break;
        // Entries of this kind are dropped without being reported.
        case DropKind::Other:
            break;
        }
    }
    return out;
}

QString CommandLinePaths::skippedMessage() const
{
    QStringList parts;
    if (!missing.isEmpty())
        parts << QStringLiteral("These paths do not exist and were not added:\n") + missing.join(QLatin1Char('\n'));
    if (!notUtf8.isEmpty())
        parts << QStringLiteral("These names are not valid UTF-8, which the lists cannot hold, and were not added:\n")
                + notUtf8.join(QLatin1Char('\n'));
    // Empty when nothing was skipped; the two groups are separated by a blank line.
    return parts.join(QStringLiteral("\n\n"));
}
