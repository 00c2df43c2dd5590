/*
 * Measures the random-order round against a play list built from generated collection names: draw
 * and mark times, the listening store's write cost in time and bytes, the heap a round adds, and
 * the round read again after the play list's texts are replaced. Rounds read their heard files
 * through a RoundKeeper: StoreKeeper passes through to a ListeningStore on disk, while NoKeeper
 * holds a vector in memory and writes nothing, so the round's own cost is apart from the store's.
 * Store files are made fresh under the given folder and filled by writeRound.
 */
#include "RoundFigures.h"

#include "ListeningStore.h"
#include "PathHash.h"
#include "PlayList.h"
#include "Round.h"
#include "SectionHistory.h"
#include "StoreFigures.h"
#include "SystemRandomSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <malloc.h>

namespace RoundFigures {

namespace {

// Bytes handed to write() so far, by the process or by this thread alone
// (the log's checkpoints are written by a thread of their own).
qint64 bytesWritten(bool thisThread = false)
{
    // Reads the wchar line of the kernel's io counters, the bytes handed to write-like calls; -1
    // if the file cannot be opened or has no such line.
    QFile io(thisThread ? QStringLiteral("/proc/thread-self/io") : QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Heap in use, small blocks and mapped ones alike, after handing free
// memory back.
double heapInUse()
{
    // Trimmed first so freed memory still held by malloc does not count; uordblks is the small
    // blocks in use, hblkhd the mapped ones.
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// The keeper the program uses, on the store alone.
class StoreKeeper : public RoundKeeper
{
public:
    explicit StoreKeeper(ListeningStore &store)
        : m_store(store)
    {
    }
    Kept read() const override
    {
        Kept kept;
        kept.heard = m_store.heard();
        // Sorted ascending before it reaches the round, as the vectors built for NoKeeper are.
        std::sort(kept.heard.begin(), kept.heard.end());
        kept.last = m_store.roundLast();
        return kept;
    }
    void add(quint64 hash, bool beginsRound, bool completesRound) override
    {
        // A round's first heard file begins a new round in the store; the rest are added to it.
        beginsRound ? m_store.beginRound(hash, completesRound) : m_store.addHeard(hash, completesRound);
    }
    void clear() override { m_store.clearHeard(); }

private:
    ListeningStore &m_store;
};

// Writes nothing: for the round's own costs.
class NoKeeper : public RoundKeeper
{
public:
    std::vector<quint64> heard;
    Kept read() const override { return {heard, std::nullopt}; }
    void add(quint64, bool, bool) override { }
    void clear() override { }
};

QString storePath(const QString &folder, const QString &name)
{
    const QString path = folder + QStringLiteral("/rounds/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Removes the database with its WAL and shared-memory files, so each figure starts from an
    // empty store.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    return path;
}

std::vector<quint64> everyOther(const QStringList &names)
{
    std::vector<quint64> out;
    // Even indices only: five names give three hashes, sorted.
    for (int i = 0; i < names.size(); i += 2)
        out.push_back(pathHash(names[i]));
    std::sort(out.begin(), out.end());
    return out;
}

}

bool writeRound(const QString &path, const QStringList &heard)
{
    ListeningStore store(path);
    if (!store.open())
        return false;
    // One transaction for speed: a round being set up, not heard.
    std::vector<quint64> hashes;
    for (const QString &h : heard)
        hashes.push_back(pathHash(h));
    // An empty list writes nothing and counts as success.
    if (hashes.empty())
        return true;
    bool ok = store.beginRound(hashes.front());
    for (size_t i = 1; i < hashes.size(); ++i)
        ok = store.addHeard(hashes[i]) && ok;
    return ok;
}

Draws draws(int files, int runs)
{
    Draws out;
    PlayList list;
    const QStringList names = StoreFigures::collectionNames(files);
    list.replace(names);
    NoKeeper keeper;
    SystemRandomSource random(1);
    const auto wholeNumber = [&](int n) { return random.wholeNumber(n); };
    const auto time = [&](Samples &to, Round &round, int current) {
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            // Each draw's result becomes current for the next one, as the program moves from file
            // to file.
            const int drawn = round.draw(wholeNumber, current);
            to.add(t.nsecsElapsed() / 1e6);
            current = drawn;
        }
    };
    {
        Round round(list, &keeper);
        round.files();
        time(out.roundStart, round, 1);
    }
    {
        // As the program goes on: each file drawn is then marked heard.
        keeper.heard = everyOther(names);
        // keeper.heard now holds the even-indexed files, so about half the list is heard when the
        // round reads it.
        Round round(list, &keeper);
        round.files();
        int current = 1;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const int drawn = round.draw(wholeNumber, current);
            out.midRound.add(t.nsecsElapsed() / 1e6);
            const QString path = list.item(drawn);
            t.restart();
            round.markHeard(drawn, path);
            out.mark.add(t.nsecsElapsed() / 1e6);
            current = drawn;
        }
    }
    {
        // Every file heard: the round reads a full round, the case between rounds.
        keeper.heard.clear();
        for (const QString &n : names)
            keeper.heard.push_back(pathHash(n));
        std::sort(keeper.heard.begin(), keeper.heard.end());
        Round round(list, &keeper);
        round.files();
        time(out.betweenRounds, round, 1);
    }
    return out;
}

Write storeWrite(const QString &folder, int files, int sections)
{
    Write out;
    const QString path = storePath(folder, QStringLiteral("write.sqlite"));
    QStringList half = StoreFigures::collectionNames(files);
    // The first files / 2 names go in as heard: 1000 files give 500.
    half = half.mid(0, files / 2);
    if (!writeRound(path, half))
        return out;
    {
        ListeningStore store(path);
        if (!store.open())
            return out;
        const QStringList names = StoreFigures::collectionNames(sections, QStringLiteral(" (new)"));
        std::vector<double> bytes;
        const qint64 first = bytesWritten();
        for (const QString &name : names) {
            const quint64 hash = pathHash(name);
            // Per-thread counter, so only this write's own bytes count and not the checkpoint
            // thread's; the mean below uses the whole process's counter and so includes the
            // checkpoints.
            const qint64 before = bytesWritten(true);
            QElapsedTimer t;
            t.start();
            store.addHeard(hash);
            out.ms.add(t.nsecsElapsed() / 1e6);
            bytes.push_back(double(bytesWritten(true) - before));
            // Sections are a second long at the least; a fiftieth of that
            // lets the log's checkpoint run between writes as it does then.
            QThread::msleep(20);
        }
        out.sections = int(names.size());
        out.overOneMs = int(std::count_if(out.ms.ms.begin(), out.ms.ms.end(), [](double t) { return t > 1.0; }));
        out.meanBytes = double(bytesWritten() - first) / names.size();
        std::sort(bytes.begin(), bytes.end());
        // The middle element of the sorted byte counts: ten sections give index 5.
        out.medianBytes = bytes[bytes.size() / 2];
        out.largestBytes = bytes.back();
    }
    // The last connection's close empties the log into the database; the
    // next section's write starts a log afresh.
    ListeningStore store(path);
    if (!store.open())
        return out;
    const QString wal = path + QStringLiteral("-wal");
    // A missing log file reads as size 0, so the growth is what one write adds to the emptied log.
    const qint64 walBefore = QFileInfo(wal).size();
    store.addHeard(pathHash(QStringLiteral("/one/more.mp3")));
    out.logGrowth = QFileInfo(wal).size() - walBefore;
    return out;
}

// A round stored with every second file of the collection heard.
bool writeHalfHeard(const QString &path, const QStringList &names)
{
    QStringList half;
    for (int i = 0; i < names.size(); i += 2)
        half << names[i];
    return writeRound(path, half);
}

Memory memory(const QString &folder, int files)
{
    Memory out;
    const QString path = storePath(folder, QStringLiteral("memory.sqlite"));
    const QStringList names = StoreFigures::collectionNames(files);
    if (!writeHalfHeard(path, names))
        return out;
    ListeningStore store(path);
    store.open();
    StoreKeeper keeper(store);
    PlayList list;
    list.replace(names);
    // Every figure below is taken relative to this, so the names, the list and the open store are
    // not counted.
    const double before = heapInUse();
    {
        // A round's start: every file in the vector of those not heard.
        NoKeeper none;
        // NoKeeper with an empty vector: no file heard, the round's start.
        Round round(list, &none);
        round.files();
        out.roundStart = heapInUse() - before;
    }
    {
        Round round(list, &keeper);
        round.files();
        out.round = heapInUse() - before;
        SectionHistory history;
        for (int i = 0; i < SectionHistory::Depth; ++i)
            history.heard(quint64(i) * 2654435761u, 1 + i % files, 12.5);
        out.withHistory = heapInUse() - before;
    }
    return out;
}

Samples afterRebuild(const QString &folder, int files, int runs)
{
    Samples out;
    const QString path = storePath(folder, QStringLiteral("rebuild.sqlite"));
    const QStringList names = StoreFigures::collectionNames(files);
    if (!writeHalfHeard(path, names))
        return out;
    ListeningStore store(path);
    store.open();
    StoreKeeper keeper(store);
    PlayList list;
    const PathTable table(names);
    Round round(list, &keeper);
    for (int i = 0; i < runs; ++i) {
        // Replaced before each timed call, so every round.heard() follows a rebuild of the play
        // list.
        list.replaceTexts(table);
        QElapsedTimer t;
        t.start();
        const int heard = round.heard();
        out.add(t.nsecsElapsed() / 1e6);
        // writeHalfHeard stored the even-indexed names, so the count must be (n + 1) / 2, five
        // names giving 3; any other count drops all samples.
        if (heard != int((names.size() + 1) / 2)) // every second file
            return Samples();
    }
    return out;
}

}
