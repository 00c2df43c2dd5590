#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

// The INI text QSettings reads and writes (Qt 6), written here without
// QSettings: its writer encodes every character through a converter of its
// own and takes a quarter of a second for a list of 100,000 files.
namespace IniSyntax {

// A key as QSettings writes it: letters, digits, "_-." as they are, "/" as
// "\", other characters as %XX or %UXXXX.
void appendKey(QByteArray &out, QStringView key);

// A text value as QSettings writes it, byte for byte: "@" doubled at the
// start, C escapes for backslash, quotes and control characters, UTF-8
// otherwise, and quotes around it when it holds ";" "," "=" or starts or ends
// with a blank.
void appendValue(QByteArray &out, const QString &value);

// The value appendValue wrote as raw, or false when raw is not exactly what
// appendValue writes for some text (then only QSettings knows what it means).
bool readValue(QByteArrayView raw, QString &value);

// A file taken apart around one section: what comes before and after it,
// kept byte for byte, and that section's values in the file's order.
struct Parts
{
    QByteArray before;
    QByteArray after;
    bool hasSection = false;
    QList<QPair<QString, QString>> values;
    // QSettings would report a format error for this file.
    bool formatError = false;
    // The section's values are read as QSettings reads them; false when the
    // file needs QSettings to say what they are (hand-written forms, lists,
    // the section split in two, keys that name subgroups ...).
    bool exact = true;
};

Parts split(QByteArrayView file, const QString &section);

// The whole file: parts.before, the section with values (none: no section),
// parts.after.
// The parts of the file compose wrote, when it added the section at the end.
Parts withSectionAdded(Parts parts);

QByteArray compose(const Parts &parts, const QString &section, const QList<QPair<QString, QString>> &values);

}
