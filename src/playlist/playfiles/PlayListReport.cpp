/*
 * Builds the text of the report: for each read, either one line on why it was not read, or a
 * heading followed by groups of skipped entries and a note on entries left out. A list with
 * nothing to report adds no lines.
 */
#include "playfiles/PlayListReport.h"

#include "playfiles/PlayListFormat.h"

#include <QLocale>

namespace {

// Named per kind of skipped entry; the rest are counted.
constexpr qsizetype NamedEntries = 10;
// A junk line can be megabytes long: a named entry shows its start.
constexpr qsizetype ShownCharacters = 200;

QString shown(const QString &entry)
{
    // An entry longer than 200 characters is cut to 200 and ends with an ellipsis.
    return entry.size() > ShownCharacters ? entry.left(ShownCharacters) + QChar(0x2026) : entry;
}

QString count(qsizetype n, const char *one, const char *many)
{
    // The English locale groups digits the same way everywhere, so 100000 shows as 100,000.
    return QLocale(QLocale::English).toString(qlonglong(n)) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

void addGroup(QStringList &lines, const QStringList &entries, const char *one, const char *many)
{
    if (entries.isEmpty())
        return;
    lines.append(count(entries.size(), one, many) + QLatin1Char(':'));
    for (qsizetype i = 0; i < entries.size() && i < NamedEntries; ++i)
        lines.append(QStringLiteral("  ") + shown(entries.at(i)));
    // With 13 entries, 10 are named and the last line reads "and 3 more".
    if (entries.size() > NamedEntries)
        lines.append(QStringLiteral("  and %1 more").arg(QLocale(QLocale::English).toString(qlonglong(entries.size() - NamedEntries))));
}

}

QString PlayListReport(const QList<PlayListRead> &reads)
{
    QStringList lines;
    for (const PlayListRead &read : reads) {
        if (!read.failure.isEmpty()) {
            lines.append(QStringLiteral("The play list %1 was not read: %2.").arg(shown(read.list), read.failure));
            continue;
        }
        QStringList group;
        addGroup(group, read.missing, "entry does not exist", "entries do not exist");
        addGroup(group, read.remote, "entry is not a local file", "entries are not local files");
        addGroup(group, read.notFollowed, "entry is a play list or a folder, not followed",
                 "entries are play lists or folders, not followed");
        if (read.leftOut > 0) {
            group.append(QStringLiteral("Only the first %1 entries were taken; %2 more were left out.")
                             .arg(QLocale(QLocale::English).toString(qlonglong(PlayListFiles::MaxEntries)),
                                  QLocale(QLocale::English).toString(qlonglong(read.leftOut))));
        }
        // A list read whole gets no heading, so when every list was added in full the message is
        // empty.
        if (group.isEmpty())
            continue;
        lines.append(QStringLiteral("Not everything in the play list %1 was added.").arg(shown(read.list)));
        lines.append(group);
    }
    // Lines from all lists are joined with LF, and no line end follows the last one.
    return lines.join(QLatin1Char('\n'));
}
