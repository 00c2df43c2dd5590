/*
 * Records the sample folder's file paths in the settings as one scrambled text, and later reads
 * them back into a path list. RecordSampleFiles sorts the names, joins the full paths with "|",
 * scrambles them with the fixed key and saves them under the snapshot key. LoadSampleFiles
 * reverses that, adds each path that is still present and not yet listed, then asks about opening
 * the folder.
 */
#include "SampleFiles.h"

#include "PathListModel.h"
#include "files/FileChecks.h"
#include "paths/ListContains.h"
#include "scan/FileListing.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/MessageBoxes.h"
#include "trap/TrapError.h"

#include <algorithm>

namespace {

QByteArray keyBytes(const QString &key)
{
    const QByteArray k = key.toUtf8();
    // An empty key would make the index modulo its size divide by zero, so it is refused here.
    if (k.isEmpty())
        throw TrapError("Invalid procedure call or argument");
    return k;
}

QString snapshotKey()
{
    return SettingsKeys::Snapshot.key();
}

}

namespace SampleFiles {

QString sampleFolder(const QString &programFolder)
{
    return programFolder + QLatin1Char('/') + QLatin1String(FolderName) + QLatin1Char('/');
}

}

QString ScrambleText(const QString &text, const QString &key)
{
    const QByteArray k = keyBytes(key);
    const QByteArray bytes = text.toUtf8();
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Example: byte 200 with key byte 100 gives 300, which wraps to 45; UnscrambleText turns
        // 45 - 100 = -55 back into 200.
        int s = static_cast<unsigned char>(bytes[i]) + static_cast<unsigned char>(k[i % k.size()]);
        if (s >= 256)
            s -= 255;
        out[i] = QChar(s);
    }
    return out;
}

QString UnscrambleText(const QString &text, const QString &key)
{
    const QByteArray k = keyBytes(key);
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond one byte cannot come from ScrambleText; it
        // reads as "?", as it would in a one-byte code page.
        const int c = text[i].unicode() > 255 ? '?' : text[i].unicode();
        int d = c - static_cast<unsigned char>(k[i % k.size()]);
        if (d <= 0)
            d += 255;
        bytes[i] = static_cast<char>(d);
    }
    return QString::fromUtf8(bytes);
}

void RecordSampleFiles(const QString &programFolder, SettingsStore &settings)
{
    QStringList names =
        ListFiles(programFolder + QLatin1Char('/') + QLatin1String(SampleFiles::FolderName), QStringLiteral("*.*"));
    // Directory order is arbitrary here; by name the samples load the same
    // way on every machine.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    QStringList paths;
    for (const QString &name : names)
        paths << SampleFiles::sampleFolder(programFolder) + name;
    settings.save(snapshotKey(), ScrambleText(paths.join(QLatin1Char('|')), QLatin1String(SampleFiles::ScrambleKey)));
}

void LoadSampleFiles(PathListModel &list, SettingsStore &settings, MessageBoxes &boxes, const QString &programFolder,
                     const std::function<void(const QString &)> &openFolder)
{
    const QString record = UnscrambleText(settings.get(snapshotKey()), QLatin1String(SampleFiles::ScrambleKey));
    // Splitting an empty record would yield one empty path, so it is skipped.
    if (!record.isEmpty()) {
        for (const QString &path : record.split(QLatin1Char('|'))) {
            if (IsFilePresent(path) && !ListContains(list, path))
                list.append(path);
        }
    }
    // The question is asked even when no files were added; an empty openFolder makes Yes do
    // nothing.
    if (boxes.question(QLatin1String(SampleFiles::Question)) && openFolder)
        openFolder(SampleFiles::sampleFolder(programFolder));
}
