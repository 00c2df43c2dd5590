/*
 * Turns the text of M3U and PLS files and the bytes of XSPF files into raw entries, without
 * looking at the disk. M3U and PLS share forEachLine; XSPF walks the XML tokens and tracks element
 * depth. Each parser leaves failure empty on success, and XSPF sets uris so the caller resolves
 * its entries as URI references.
 */
#include "playfiles/PlayListEntries.h"

#include <QMap>
#include <QStringView>
#include <QXmlStreamReader>

namespace {

// Calls take(line) for every line, without its line end.
template<typename Take>
void forEachLine(const QString &text, Take take)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        take(QStringView(text).mid(start, i - start));
        // A CR directly followed by LF is one line end, so "a\r\nb" gives "a" and "b" with no
        // empty line between them.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A last line without a line end is still taken, and text that ends in a line end gives no
    // empty trailing line.
    if (start < n)
        take(QStringView(text).mid(start));
}

}

PlayListEntries M3uEntries(const QString &text)
{
    PlayListEntries out;
    forEachLine(text, [&](QStringView line) {
        // Blanks around an entry are the writer's, not the file name's.
        const QStringView entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')))
            return;
        out.entries.append(entry.toString());
    });
    return out;
}

PlayListEntries PlsEntries(const QString &text)
{
    PlayListEntries out;
    // Keyed by number, the map returns its values in number order, not file order: "File3=c"
    // before "File1=a" gives a, then c.
    QMap<qint64, QString> files;
    bool sawSection = false;
    forEachLine(text, [&](QStringView line) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.compare(QLatin1String("[playlist]"), Qt::CaseInsensitive) == 0) {
            sawSection = true;
            return;
        }
        if (!trimmed.startsWith(QLatin1String("File"), Qt::CaseInsensitive))
            return;
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (equals < 0)
            return;
        bool numbered = false;
        // The number is the text between "File" and "=": "File12 = x" gives 12, while "FileName=x"
        // has no number and is skipped.
        const qint64 number = trimmed.mid(4, equals - 4).trimmed().toLongLong(&numbered);
        const QStringView value = trimmed.mid(equals + 1).trimmed();
        if (!numbered || value.isEmpty() || files.contains(number))
            return;
        files.insert(number, value.toString());
    });
    // A file without the section still counts as PLS when it has at least one numbered File key.
    if (!sawSection && files.isEmpty()) {
        out.failure = QStringLiteral("it has no [playlist] section");
        return out;
    }
    out.entries = files.values();
    return out;
}

PlayListEntries XspfEntries(const QByteArray &bytes)
{
    PlayListEntries out;
    out.uris = true;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("playlist")) {
        out.failure = xml.hasError() ? xml.errorString() : QStringLiteral("it is no XSPF play list");
        return out;
    }
    // Depth of the elements: playlist 1, trackList 2, track 3, location 4.
    int depth = 1;
    bool inTrackList = false;
    bool inTrack = false;
    bool trackHasLocation = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            if (depth == 2 && name == QLatin1String("trackList")) {
                inTrackList = true;
            } else if (inTrackList && depth == 3 && name == QLatin1String("track")) {
                inTrack = true;
                trackHasLocation = false;
            } else if (inTrack && depth == 4 && name == QLatin1String("location")) {
                const QString location = xml.readElementText().trimmed();
                --depth; // readElementText consumed the end element
                if (!trackHasLocation && !location.isEmpty()) {
                    out.entries.append(location);
                    trackHasLocation = true;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Depth is tested before it drops, so an end at depth 3 closes the current track and
            // an end at depth 2 closes the trackList.
            if (depth == 3)
                inTrack = false;
            else if (depth == 2)
                inTrackList = false;
            --depth;
        }
    }
    // On an XML error the entries found so far are discarded, so a damaged file yields only the
    // failure, not part of its entries.
    if (xml.hasError()) {
        out.entries.clear();
        out.failure = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    }
    return out;
}
