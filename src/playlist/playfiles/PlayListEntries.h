#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The entries of one play-list file as written, in the list's order, before
// they are looked up: paths (absolute, or relative to the list's folder) and
// URLs in M3U and PLS, URI references in XSPF.
struct PlayListEntries
{
    QStringList entries;
    // The entries are URI references (percent-encoded, "/" separated).
    bool uris = false;
    // Why the file is no list of this format; empty when it is one.
    QString failure;
};

// M3U and M3U8: one entry a line; empty lines and "#" lines (comments,
// #EXTM3U, #EXTINF) are skipped; LF, CR LF or CR end a line.
PlayListEntries M3uEntries(const QString &text);

// PLS: the values of the "FileN=" keys, in the order of their numbers (a
// number given twice keeps its first value). Other keys are skipped.
PlayListEntries PlsEntries(const QString &text);

// XSPF: the first <location> of each <track> of the <trackList>.
PlayListEntries XspfEntries(const QByteArray &bytes);
