/*
 * Builds the benchmark's input files under one folder and keeps them between runs: each maker
 * first checks whether its output already exists and returns at once if it does. The long MP3s
 * come from sox piped into lame, and the format sweeps come from ToneFiles; both are written under
 * a temporary name and renamed into place, so an interrupted run leaves nothing under the final
 * name. prepare sets the audio path members and makes the audio, then calls prepareTrees, which
 * sets the tree members and counts and makes two folder trees of empty files. treeMp3s rebuilds
 * the large tree's MP3 names with the naming rules makeFolderFiles uses, so it relies on tree
 * having been set.
 */
#include "BenchData.h"

#include <QHash>

#include "support/ToneFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each artist folder holds its own files plus AlbumsPerArtist album folders, so a tree has Artists
// * (AlbumsPerArtist + 1) folders: 50 * 100 = 5,000 for the large tree and 5 * 100 = 500 for the
// small one.
constexpr int Artists = 50;
constexpr int SmallTreeArtists = 5;
constexpr int AlbumsPerArtist = 99;
// Every folder gets this many files, and the last of them is a .jpg: 5,000 folders * 20 = 100,000
// files, of which 5,000 * 19 = 95,000 are MP3s.
constexpr int FilesPerFolder = 20;

// Runs the command through sh -c and waits with no time limit; a crash or a non-zero exit prints
// the command and its stderr and returns false.
bool shell(const QString &command)
{
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    sh.waitForFinished(-1);
    if (sh.exitStatus() != QProcess::NormalExit || sh.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(command), sh.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A sweep, so no two stretches sound alike, encoded by lame.
bool makeLongMp3(const QString &path, int seconds, const QString &lameOptions)
{
    // An existing file counts as made, and only a completed rename puts a file at path, so a .part
    // left over from an interrupted run does not count.
    if (QFile::exists(path))
        return true;
    std::printf("making %s (%d s of audio)...\n", qPrintable(path), seconds);
    std::fflush(stdout);
    const QString tmp = path + QStringLiteral(".part");
    // sox writes the sweep as WAV to stdout, and lame encodes stdin ('-') into the temporary file,
    // which is renamed only when the whole pipeline exits with 0.
    return shell(QStringLiteral("sox -n -r 44100 -c 2 -t wav - synth %1 sine 300-3000 vol 0.3 2>/dev/null | lame "
                                "--quiet %2 - '%3'")
                     .arg(seconds)
                     .arg(lameOptions, tmp))
        && QFile::rename(tmp, path);
}

// Creates the folder and FilesPerFolder empty files in it, counting only the files that opened;
// the mkdir result is ignored, so an existing folder is reused.
void makeFolderFiles(const QByteArray &folder, int &files)
{
    ::mkdir(folder.constData(), 0755);
    for (int i = 0; i < FilesPerFolder; ++i) {
        // Mostly MP3s in both cases of extension, and a cover picture.
        QByteArray name = folder + "/track " + QByteArray::number(i);
        // With 20 files, index 19 is the cover .jpg, indexes 0, 7 and 14 get .MP3, and the other
        // 16 get .mp3.
        name += i == FilesPerFolder - 1 ? ".jpg" : (i % 7 == 0 ? ".MP3" : ".mp3");
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ++files;
        }
    }
}

// Artists, each a folder of files holding album folders of files, made once
// (a stamp marks a tree made whole).
void makeTree(const QString &tree, int artists)
{
    // The stamp is written only after every folder is made, so a tree cut off midway has no stamp
    // and is removed and made again on the next call.
    const QString stamp = tree + QStringLiteral("/.complete");
    if (QFile::exists(stamp))
        return;
    std::printf("making a tree of %d files in %d folders...\n", artists * (AlbumsPerArtist + 1) * FilesPerFolder,
                artists * (AlbumsPerArtist + 1));
    std::fflush(stdout);
    QDir(tree).removeRecursively();
    QDir().mkpath(tree);
    int files = 0;
    const QByteArray base = QFile::encodeName(tree);
    for (int a = 0; a < artists; ++a) {
        const QByteArray artist = base + "/Artist " + QByteArray::number(a);
        makeFolderFiles(artist, files);
        for (int b = 0; b < AlbumsPerArtist; ++b)
            makeFolderFiles(artist + "/Album " + QByteArray::number(b), files);
    }
    // The stamp is an empty file; sync then flushes the new tree to disk before any figure is
    // taken on it.
    QFile f(stamp);
    f.open(QIODevice::WriteOnly);
    ::sync();
}

}

// Returns folder/sweep-<minutes>min.<extension>, making it first when missing, so folder must
// already be set by prepare or prepareTrees; the temporary name ends in the extension again, e.g.
// sweep-3min.flac.part.flac.
QString BenchData::formatFile(const QString &extension, int minutes) const
{
    const QString path = folder + QStringLiteral("/sweep-%1min.%2").arg(minutes).arg(extension);
    if (QFile::exists(path))
        return path;
    std::printf("making %s...\n", qPrintable(path));
    std::fflush(stdout);
    const QString partial = path + QStringLiteral(".part.") + extension;
    // On failure the partial file is removed and an empty string is returned, so a later call
    // tries again.
    if (!ToneFiles::makeSweep(partial, minutes * 60.0) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        std::fprintf(stderr, "could not make %s\n", qPrintable(path));
        return QString();
    }
    return path;
}

QStringList BenchData::otherFormats()
{
    return {QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("m4a"),
            QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("wv")};
}

QString BenchData::formatName(const QString &extension)
{
    static const QHash<QString, QString> names{{"flac", "FLAC"},  {"ogg", "Ogg Vorbis"}, {"opus", "Opus"},
                                               {"m4a", "AAC/MP4"}, {"wav", "WAV"},        {"aiff", "AIFF"},
                                               {"wv", "WavPack"}};
    // An extension missing from the table is returned as its own name.
    return names.value(extension, extension);
}

// Sets the paths and counts from the constants before making anything, so the counts hold even
// when makeTree returns early on a stamped tree; they are computed, not read from disk.
void BenchData::prepareTrees(const QString &where)
{
    folder = where;
    QDir().mkpath(folder);
    tree = folder + QStringLiteral("/tree");
    treeFolders = Artists * (AlbumsPerArtist + 1);
    treeFiles = treeFolders * FilesPerFolder;
    smallTree = folder + QStringLiteral("/small-tree");
    smallTreeFolders = SmallTreeArtists * (AlbumsPerArtist + 1);
    smallTreeFiles = smallTreeFolders * FilesPerFolder;
    makeTree(tree, Artists);
    makeTree(smallTree, SmallTreeArtists);
}

// Each step is skipped when its file exists; the first failure returns false before the trees are
// prepared.
bool BenchData::prepare(const QString &where)
{
    folder = where;
    QDir().mkpath(folder);
    fourMinutes = folder + QStringLiteral("/four-minutes.mp3");
    cbr60 = folder + QStringLiteral("/cbr-60min.mp3");
    vbr60 = folder + QStringLiteral("/vbr-xing-60min.mp3");
    bare60 = folder + QStringLiteral("/vbr-bare-60min.mp3");
    // -t: no Info header, as many CBR encoders write.
    if (!makeLongMp3(fourMinutes, 240, QStringLiteral("-t -b 128"))
        || !makeLongMp3(cbr60, 3600, QStringLiteral("-t -b 128")) || !makeLongMp3(vbr60, 3600, QStringLiteral("-V 4")))
        return false;
    // bare60 is made from vbr60 by dropping its header frame, so it needs vbr60, which the step
    // above ensures.
    if (!QFile::exists(bare60) && !ToneFiles::copyWithoutHeaderFrame(vbr60, bare60)) {
        std::fprintf(stderr, "could not strip the header of %s\n", qPrintable(vbr60));
        return false;
    }
    // Clearing first keeps a second call to prepare from doubling the list.
    tones.clear();
    for (int hz : {440, 550, 660}) {
        tones.append(folder + QStringLiteral("/tone-%1.mp3").arg(hz));
        if (!QFile::exists(tones.last()) && !ToneFiles::makeMp3(tones.last(), 10.0, hz))
            return false;
    }
    silence = folder + QStringLiteral("/silence.mp3");
    // vol 0 scales the tone to silence, so the file is an MP3 of ten seconds with no sound.
    if (!QFile::exists(silence)
        && !shell(QStringLiteral("sox -n -r 44100 -c 2 -C 128 '%1' synth 10 sine 440 vol 0").arg(silence)))
        return false;
    toneWav = folder + QStringLiteral("/tone.wav");
    if (!QFile::exists(toneWav)
        && !shell(QStringLiteral("sox -n -r 44100 -c 2 '%1' synth 1 sine 880 vol 0.3").arg(toneWav)))
        return false;

    prepareTrees(folder);
    return true;
}

// Makes names instead of reading the disk: it walks the artists in order and, for each, its own
// folder (b == -1) before its albums, skipping the last index, which is the .jpg, so each folder
// gives 19 names. A count of 100,000 gives the 95,000 generated names and then the first 5,000
// again, because the repeat loop reads from the front while it appends at the back.
QStringList BenchData::treeMp3s(int count) const
{
    QStringList out;
    out.reserve(count);
    for (int a = 0; a < Artists && out.size() < count; ++a) {
        for (int b = -1; b < AlbumsPerArtist && out.size() < count; ++b) {
            const QString dir =
                tree + QStringLiteral("/Artist %1").arg(a) + (b < 0 ? QString() : QStringLiteral("/Album %1").arg(b));
            for (int i = 0; i < FilesPerFolder - 1 && out.size() < count; ++i)
                out << dir + QStringLiteral("/track %1.%2").arg(i).arg(i % 7 == 0 ? "MP3" : "mp3");
        }
    }
    // The tree holds 95,000 MP3s: a larger count names some twice, as a list
    // that took one folder twice does. Every entry must name a file, or the
    // start would drop it and measure a shorter list.
    for (qsizetype i = 0; out.size() < count && !out.isEmpty(); ++i)
        out << out.at(i);
    return out;
}
