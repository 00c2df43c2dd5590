// Times a play-list rebuild of a synthetic collection against
// `find TREE -iname '*.mp3'` on the same tree, warm cache.
#include "rebuild/PlayListBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Artists = 50;
constexpr int AlbumsPerArtist = 99;
constexpr int FilesPerFolder = 20;
constexpr int Runs = 9;

void makeFolderFiles(const QByteArray &folder, int &files)
{
    ::mkdir(folder.constData(), 0755);
    for (int i = 0; i < FilesPerFolder; ++i) {
        // Mostly MP3s in both cases of extension, and a cover picture.
        QByteArray name = folder + "/track " + QByteArray::number(i);
        name += i == FilesPerFolder - 1 ? ".jpg" : (i % 7 == 0 ? ".MP3" : ".mp3");
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ++files;
        }
    }
}

// Folders: Artists + Artists * AlbumsPerArtist; every folder holds files.
int makeTree(const QString &root, int &folders)
{
    int files = 0;
    folders = 0;
    const QByteArray base = QFile::encodeName(root);
    for (int a = 0; a < Artists; ++a) {
        const QByteArray artist = base + "/Artist " + QByteArray::number(a);
        makeFolderFiles(artist, files);
        ++folders;
        for (int b = 0; b < AlbumsPerArtist; ++b) {
            makeFolderFiles(artist + "/Album " + QByteArray::number(b), files);
            ++folders;
        }
    }
    return files;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

qsizetype runFind(const QString &root, bool count)
{
    QProcess find;
    if (!count)
        find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.mp3")});
    find.waitForFinished(-1);
    return count ? find.readAllStandardOutput().count('\n') : 0;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    int folders = 0;
    const int files = makeTree(dir.path(), folders);
    std::printf("tree: %d files in %d folders under %s\n", files, folders, qPrintable(dir.path()));
    // Let the new tree reach the disk first, so its write-back does not run
    // during the timings; the reads below then find everything cached.
    ::sync();

    const PlayListBuilder builder;
    const QStringList entries{dir.path() + QLatin1Char('/')};
    // Warm the cache and check that both find the same files.
    const qsizetype found = runFind(dir.path(), true);
    const qsizetype built = builder.build({}, entries).playList.size();
    std::printf("found by find: %lld, in the play list: %lld\n", static_cast<long long>(found),
                static_cast<long long>(built));

    std::vector<double> rebuildMs;
    std::vector<double> findMs;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        const PlayListBuild result = builder.build({}, entries);
        rebuildMs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        runFind(dir.path(), false);
        findMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double rebuild = median(rebuildMs);
    const double find = median(findMs);
    // The fastest runs show the work itself; medians include whatever else
    // the machine was doing.
    const double rebuildBest = *std::min_element(rebuildMs.begin(), rebuildMs.end());
    const double findBest = *std::min_element(findMs.begin(), findMs.end());
    std::printf("rebuild: %.1f ms median, %.1f ms fastest (%d runs)\n", rebuild, rebuildBest, Runs);
    std::printf("find:    %.1f ms median, %.1f ms fastest (%d runs)\n", find, findBest, Runs);
    std::printf("ratio rebuild/find: %.2f median, %.2f fastest (goal: at most 1.50)\n", rebuild / find,
                rebuildBest / findBest);
    return found == built ? 0 : 2;
}
