// `make bench`: one table of the speed figures, each beside its goal and an
// anchor measured in the same run. Times are medians with the worst run in
// brackets. It reports; it never fails the build.
//
// Usage: bench_table DATA_FOLDER [TESSALOOP_EXECUTABLE]
// TESSALOOP_BENCH_RUNS sets the runs of each warm figure (default 7);
// TESSALOOP_BENCH_ONLY=starts, =formats, =sound, =memory, =lists, =store,
// =hooks, =scan, =cull, =rounds or =seek measures one part; TESSALOOP_BENCH_SONGS sets
// the songs of the hook figures (default 30).

#include "AppFigures.h"
#include "BenchData.h"
#include "HookFigures.h"
#include "ListFigures.h"
#include "PlaybackFigures.h"
#include "ProgramCommandFigures.h"
#include "RoundFigures.h"
#include "SeamFigures.h"
#include "ScanFigures.h"
#include "SectionHistory.h"
#include "SoundServer.h"
#include "StallFigures.h"
#include "StoreFigures.h"
#include "CullFigures.h"
#include "support/SectionSoak.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <gst/gst.h>
#include <tuple>

namespace {

// A table row: figure, goal, measured value and an anchor measured in the same run. The first row
// of every table holds the column titles.
struct Row
{
    QString figure;
    QString goal;
    QString now;
    QString anchor;
};

// Median and worst, one decimal each: a median of 3.4 and a worst of 7.0 give "3.4 ms (7.0)".
// Empty samples give "n/a".
QString ms(const Samples &s)
{
    if (s.empty())
        return QStringLiteral("n/a");
    return QStringLiteral("%1 ms (%2)").arg(s.median(), 0, 'f', 1).arg(s.worst(), 0, 'f', 1);
}

// The first three fields of /proc/loadavg, the 1-, 5- and 15-minute load averages; empty if the
// file cannot be read.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// Each column is padded to its longest cell, header included. The header is printed first, then a
// rule of dashes two wider than each column to match the spaces on either side. rows must not be
// empty.
void print(const std::vector<Row> &rows)
{
    const auto width = [&](QString Row::*field) {
        int w = 0;
        for (const Row &r : rows)
            w = qMax(w, int((r.*field).size()));
        return w;
    };
    const int w1 = width(&Row::figure), w2 = width(&Row::goal), w3 = width(&Row::now), w4 = width(&Row::anchor);
    const auto line = [&](const Row &r) {
        std::printf("| %s | %s | %s | %s |\n", qPrintable(r.figure.leftJustified(w1)),
                    qPrintable(r.goal.leftJustified(w2)), qPrintable(r.now.leftJustified(w3)),
                    qPrintable(r.anchor.leftJustified(w4)));
    };
    line(rows.front());
    std::printf("|%s|%s|%s|%s|\n", qPrintable(QString(w1 + 2, QLatin1Char('-'))),
                qPrintable(QString(w2 + 2, QLatin1Char('-'))), qPrintable(QString(w3 + 2, QLatin1Char('-'))),
                qPrintable(QString(w4 + 2, QLatin1Char('-'))));
    for (size_t i = 1; i < rows.size(); ++i)
        line(rows[i]);
}

// The settings writes and the list store with 100,000 entries.
// First starts at minute 50 of long MP3s never opened before (pages dropped,
// no frame table), against a bare playbin's accurate seek on the same.
void addNeverOpenedRows(std::vector<Row> &rows, const BenchData &data, double at, int runs)
{
    // Only files that exist get a row; each row pairs the first start with a bare playbin accurate
    // seek on the same file.
    for (const auto &[file, name] : {std::pair{data.vbr60, QStringLiteral("VBR, Xing")},
                                     std::pair{data.bare60, QStringLiteral("VBR, no header")}}) {
        if (!QFile::exists(file))
            continue;
        const PlaybackFigures::FirstStart first = PlaybackFigures::neverOpenedStart(file, at, runs);
        rows.push_back({QStringLiteral("First start at minute 50 of a 60-min %1 never opened before").arg(name),
                        QStringLiteral("<= 100 ms, within 1% of 50:00"),
                        first.times.empty() ? QStringLiteral("n/a")
                                            : ms(first.times)
                                + QStringLiteral("; began %1 s from 50:00 at worst").arg(first.worstOffset, 0, 'f', 2),
                        QStringLiteral("playbin accurate ")
                            + ms(PlaybackFigures::bareNeverOpenedStart(file, at, runs))});
    }
}

void addStoreRows(std::vector<Row> &rows, int runs)
{
    // Every figure here stores 100,000 entries; the row texts state the same number.
    constexpr int Stored = 100000;
    // A write is a few milliseconds: three times the runs steady the medians.
    qint64 bytes = 0;
    const Samples step = StoreFigures::optionStep(Stored, 3 * runs, &bytes);
    rows.push_back({QStringLiteral("A volume-slider step or a seconds keystroke, 100,000 entries stored"),
                    QStringLiteral("<= 16 KB, <= 5 ms"), QStringLiteral("%1 bytes, ").arg(bytes) + ms(step),
                    QString()});
    // Each change gets its own freshly built store, with 3 × runs runs.
    const std::pair<StoreFigures::Change, const char *> changes[] = {
        {StoreFigures::Change::Append, "Append one entry to 100,000, durable"},
        {StoreFigures::Change::Remove, "Remove one entry of 100,000, durable"},
        {StoreFigures::Change::Move, "Move one entry of 100,000 one place (drag step: two texts, one batch), durable"}};
    for (const auto &[change, figure] : changes)
        rows.push_back({QLatin1String(figure), QStringLiteral("<= 5 ms"),
                        ms(StoreFigures::oneEntry(change, Stored, 3 * runs)), QString()});
    // At least 3 runs, since each builds and appends the whole list; with the default 7 runs, 7 /
    // 2 = 3.
    rows.push_back({QStringLiteral("Add 100,000 entries at once, durable"), QStringLiteral("<= 300 ms"),
                    ms(StoreFigures::addAtOnce(Stored, qMax(3, runs / 2))), QString()});
    rows.push_back({QStringLiteral("Open the list database (checked) and read 100,000 entries"), QStringLiteral("-"),
                    ms(StoreFigures::openAndRead(Stored, runs)), QString()});
}

// The culling commands' own work on files on disk.
void addCullRows(std::vector<Row> &rows, const QString &dataFolder, int runs)
{
    // Both cull figures use the cull folder inside the data folder, with 3 × runs runs each.
    const QString folder = dataFolder + QStringLiteral("/cull");
    rows.push_back({QStringLiteral("Restore a trashed file of 5 MB on the same file system (move back, information "
                                   "file, the stack)"),
                    QStringLiteral("<= 50 ms"), ms(CullFigures::restore(folder, 3 * runs)), QString()});
    rows.push_back({QStringLiteral("Keep a file, keep list of 1,000 files, on disk when it returns"),
                    QStringLiteral("<= 5 ms"), ms(CullFigures::keep(folder, 3 * runs)), QString()});
}

// Median and the range of the runs.
QString spread(const Samples &s)
{
    // Unlike ms(), this shows the best run as well as the worst, and drops the brackets.
    if (s.empty())
        return QStringLiteral("n/a");
    return QStringLiteral("%1 ms (range %2-%3)")
        .arg(s.median(), 0, 'f', 1)
        .arg(s.best(), 0, 'f', 1)
        .arg(s.worst(), 0, 'f', 1);
}

// Kibibytes of a /proc/meminfo line ("Buffers", "Cached").
qint64 meminfo(const char *key)
{
    // The number after the key's colon, up to the first space: "Cached:   123456 kB" gives 123456.
    // Gives -1 if the file cannot be read or the key is not there.
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The scan's folder reading with glibc's readdir (its own reader, and a
// plain one on fdopendir) against a getdents64 reader, on both trees. Cold
// runs drop only the tree's own pages first (the machine's caches stay), so
// they cover what that can reach: see the README.
void addScanRows(std::vector<Row> &rows, const BenchData &data, int runs)
{
    using ScanFigures::Reader;
    // getdents64 must stay at index 0: cell() treats index 0 as the reference that the others are
    // compared with, and Names runs parallel to Readers.
    constexpr Reader Readers[] = {Reader::Getdents, Reader::Fdopendir, Reader::Scan};
    const char *const Names[] = {"getdents64", "fdopendir", "the scan's reader"};
    constexpr size_t Count = std::size(Readers);

    // Read before and after the first drop of the large tree's pages, so the note shows how much
    // the machine-wide counters fell.
    const qint64 buffersBefore = meminfo("Buffers"), cachedBefore = meminfo("Cached");
    const qsizetype advised = ScanFigures::dropTreePages(data.tree);
    std::printf("note: dropping the pages of the %lld folders and files of the large tree: Buffers %lld -> %lld KiB, "
                "Cached %lld -> %lld KiB (the whole machine's)\n",
                (long long)advised, (long long)buffersBefore, (long long)meminfo("Buffers"), (long long)cachedBefore,
                (long long)meminfo("Cached"));
    const struct
    {
        QString path;
        int files;
        int folders;
    } trees[] = {{data.smallTree, data.smallTreeFiles, data.smallTreeFolders},
                 {data.tree, data.treeFiles, data.treeFolders}};
    for (const auto &tree : trees) {
        const QString size = QStringLiteral("%1 files / %2 folders").arg(tree.files).arg(tree.folders);
        // Warm first, then cold, on each tree; each pass gets its own samples and its own two
        // rows.
        for (bool cold : {false, true}) {
            // One slot per reader, in the order of Readers; found has one more slot, at index
            // Count, for the scan itself.
            Samples walk[Count], walkCpu[Count], list[Count], listCpu[Count], scan;
            qsizetype found[Count + 1] = {};
            // In a cold pass the tree's pages are dropped before every single measurement. The
            // file count is kept only when a place for it is given.
            const auto take = [&](auto measure, Samples &wall, Samples &cpu, qsizetype *files) {
                if (cold)
                    ScanFigures::dropTreePages(tree.path);
                const ScanFigures::Run r = measure();
                wall.add(r.wallMs);
                cpu.add(r.cpuMs);
                if (files)
                    *files = r.files;
            };
            // One untimed walk per reader, so the first timed warm run does not pay for filling
            // the caches.
            if (!cold) {
                for (Reader reader : Readers)
                    ScanFigures::scanWalk(reader, tree.path);
            }
            // Interleaved, each reader first in turn, so a change in the
            // machine's load falls on all alike.
            for (int i = 0; i < runs; ++i) {
                for (size_t k = 0; k < Count; ++k) {
                    // Rotates which reader goes first: with three readers, run 1 takes readers 1,
                    // 2, 0 and run 2 takes 2, 0, 1.
                    const size_t r = (k + size_t(i)) % Count;
                    take([&] { return ScanFigures::scanWalk(Readers[r], tree.path); }, walk[r], walkCpu[r], &found[r]);
                    take([&] { return ScanFigures::listing(Readers[r], tree.path); }, list[r], listCpu[r], nullptr);
                }
                Samples scanCpu;
                // The scan's processor time is not reported, so it goes into a throwaway sample.
                take([&] { return ScanFigures::scan(tree.path); }, scan, scanCpu, &found[Count]);
            }
            // The count matches Count + 1 only when every reader and the scan found as many files
            // as getdents64 did.
            if (std::count(std::begin(found), std::end(found), found[0]) != qsizetype(Count + 1))
                std::printf("note: the readers and the scan found different files on %s\n", qPrintable(size));
            // Each library reader's time against the getdents64 reader's,
            // run by run: the readers of one run met the same load.
            const auto ratios = [](const Samples &a, const Samples &b) {
                Samples out;
                for (size_t i = 0; i < a.ms.size() && i < b.ms.size(); ++i)
                    out.add(a.ms[i] / b.ms[i]);
                return out;
            };
            // Skips index 0 in the loop and adds getdents64 last to the measured cell. The anchor
            // lists one ratio per library reader, each ending in "; ".
            const auto cell = [&](const Samples *wall, const Samples *cpu) {
                QString now, anchor;
                for (size_t k = 1; k < Count; ++k) {
                    now += QStringLiteral("%1 %2; ").arg(QLatin1String(Names[k]), spread(wall[k]));
                    const Samples r = ratios(wall[0], wall[k]);
                    anchor += QStringLiteral("%1x of %2 (range %3-%4; processor time %5x); ")
                                  .arg(r.median(), 0, 'f', 3)
                                  .arg(QLatin1String(Names[k]))
                                  .arg(r.best(), 0, 'f', 2)
                                  .arg(r.worst(), 0, 'f', 2)
                                  .arg(ratios(cpu[0], cpu[k]).median(), 0, 'f', 3);
                }
                return std::pair{now + QStringLiteral("getdents64 ") + spread(wall[0]),
                                 QStringLiteral("getdents64 ") + anchor};
            };
            const QString when = cold ? QStringLiteral("cold (the tree's pages dropped)") : QStringLiteral("warm");
            const auto [walkNow, walkAnchor] = cell(walk, walkCpu);
            // The walk row's anchor also carries the scan's own time.
            rows.push_back({QStringLiteral("Folder walk as the scan does it, %1, %2").arg(size, when),
                            QStringLiteral("getdents64 kept if <= 0.90x"), walkNow,
                            walkAnchor + QStringLiteral("the scan itself ") + spread(scan)});
            const auto [listNow, listAnchor] = cell(list, listCpu);
            // chopped(2) removes the last "; ", since no scan figure follows here.
            rows.push_back({QStringLiteral("Folders read alone (open, read, kinds), %1, %2").arg(size, when),
                            QStringLiteral("-"), listNow, listAnchor.chopped(2)});
        }
    }
}

// The whole program started with stored lists: until its window is mapped,
// its peak memory and its wake-ups while stopped. roundsOnly: 100,000 files
// alone, without and with half of them heard this round.
void addStartUpRows(std::vector<Row> &rows, const BenchData &data, const QString &program, int runs, bool roundsOnly)
{
    // One start first, not counted: a first start fills the caches a
    // user's machine has warm (fonts, the page cache of the libraries).
    const QString home = data.folder + QStringLiteral("/start-home");
    // The home folder is the same for the warm-up start and the timed ones.
    AppFigures::start(program, {}, home);
    QString halfHeard;
    struct Start
    {
        int entries;
        bool round;
    };
    // With roundsOnly, only the two 100,000-file starts are kept; otherwise a 10,000-file start
    // goes first.
    QList<Start> starts{{100000, false}, {100000, true}};
    if (!roundsOnly)
        starts.prepend({10000, false});
    // Starts in turns, so a change in the machine's load falls on all of them alike.
    std::vector<Samples> mapped(size_t(starts.size())), memory(mapped), wakeups(mapped);
    std::vector<QStringList> files;
    for (const Start &start : starts) {
        files.push_back(data.treeMp3s(start.entries));
        // The half-heard round is written only once, for the first round start. It marks every
        // other file, indices 0, 2, 4…, so 50,000 of 100,000 are heard.
        if (start.round && halfHeard.isEmpty()) {
            halfHeard = data.folder + QStringLiteral("/rounds/half-heard.sqlite");
            QDir().mkpath(data.folder + QStringLiteral("/rounds"));
            QFile::remove(halfHeard);
            QStringList heard;
            for (int i = 0; i < files.back().size(); i += 2)
                heard << files.back()[i];
            // If the round cannot be written, no start-up rows are added at all.
            if (!RoundFigures::writeRound(halfHeard, heard))
                return;
        }
    }
    // At least 3 turns over all starts, since each start launches the whole program.
    for (int i = 0; i < qMax(3, runs / 2); ++i) {
        for (size_t k = 0; k < size_t(starts.size()); ++k) {
            // Only round starts get the round database; the others pass an empty string.
            const AppFigures::Run r =
                AppFigures::start(program, files[k], home, starts[qsizetype(k)].round ? halfHeard : QString());
            // A failed start adds no sample, so a start that always fails shows n/a in all three
            // of its rows.
            if (!r.ok)
                continue;
            mapped[k].add(r.mappedMs);
            memory[k].add(r.peakMiB);
            wakeups[k].add(r.wakeupsPerSecond);
        }
    }
    for (size_t k = 0; k < size_t(starts.size()); ++k) {
        const Start &start = starts[qsizetype(k)];
        // Only the 10,000-file start gets the tighter time and memory goals.
        const bool small = start.entries == 10000;
        const QString round = start.round ? QStringLiteral(", half of them heard this round") : QString();
        rows.push_back({QStringLiteral("Start-up to a mapped window, %1 stored files%2").arg(start.entries).arg(round),
                        small ? QStringLiteral("<= 150 ms") : QStringLiteral("<= 250 ms"), ms(mapped[k]), QString()});
        rows.push_back(
            {QStringLiteral("Peak memory after start-up, %1 stored files%2").arg(start.entries).arg(round),
             small ? QStringLiteral("<= 40 MB") : QStringLiteral("<= 60 MB"),
             memory[k].empty()
                 ? QStringLiteral("n/a")
                 : QStringLiteral("%1 MiB (%2)").arg(memory[k].median(), 0, 'f', 1).arg(memory[k].worst(), 0, 'f', 1),
             QString()});
        rows.push_back(
            {QStringLiteral("Wake-ups a second while stopped, %1 stored files%2").arg(start.entries).arg(round),
             QStringLiteral("0"),
             wakeups[k].empty()
                 ? QStringLiteral("n/a")
                 : QStringLiteral("%1 (%2)").arg(wakeups[k].median(), 0, 'f', 1).arg(wakeups[k].worst(), 0, 'f', 1),
             QString()});
    }
}

// Random order in rounds, with 100,000 files.
void addRoundRows(std::vector<Row> &rows, const QString &folder, int runs)
{
    constexpr int Files = 100000;
    // Samples hold milliseconds; × 1000 gives microseconds, so 0.0123 ms shows as "12.3 us".
    const auto us = [](const Samples &s) {
        return s.empty()
            ? QStringLiteral("n/a")
            : QStringLiteral("%1 us (%2)").arg(s.median() * 1000.0, 0, 'f', 1).arg(s.worst() * 1000.0, 0, 'f', 1);
    };
    // 200 × runs draws, since one draw takes microseconds.
    const RoundFigures::Draws d = RoundFigures::draws(Files, 200 * runs);
    rows.push_back({QStringLiteral("Draw the next file in random order, 100,000 files, half heard"),
                    QStringLiteral("<= 1 ms"), us(d.midRound),
                    QStringLiteral("none heard ") + us(d.roundStart) + QStringLiteral(", all heard (next round) ")
                        + us(d.betweenRounds)});
    rows.push_back({QStringLiteral("Mark the file drawn heard, 100,000 files, half heard (the store aside)"),
                    QStringLiteral("-"), us(d.mark), QString()});
    const RoundFigures::Write w = RoundFigures::storeWrite(folder, Files, 2500);
    rows.push_back({QStringLiteral("Per-section write of the round, 50,000 of 100,000 heard, on disk (%1 sections)")
                        .arg(w.sections),
                    QStringLiteral("<= 1 ms, <= 4 KB"),
                    us(w.ms) + QStringLiteral(", %1 over 1 ms").arg(w.overOneMs)
                        + QStringLiteral("; written %1 B (largest %2 B), %3 B a section with the log's checkpoints")
                              .arg(w.medianBytes, 0, 'f', 0)
                              .arg(w.largestBytes, 0, 'f', 0)
                              .arg(w.meanBytes, 0, 'f', 0),
                    QStringLiteral("log growth of one section: %1 B").arg(w.logGrowth)});
    const RoundFigures::Memory m = RoundFigures::memory(folder, Files);
    // The sizes come in bytes and are shown in KiB with no decimals.
    rows.push_back({QStringLiteral("Memory of a round of 100,000 files, half heard"), QStringLiteral("<= 1 MiB"),
                    QStringLiteral("%1 KiB").arg(m.round / 1024.0, 0, 'f', 0),
                    QStringLiteral("with a full history (%1 sections) %2 KiB; none heard %3 KiB")
                        .arg(SectionHistory::Depth)
                        .arg(m.withHistory / 1024.0, 0, 'f', 0)
                        .arg(m.roundStart / 1024.0, 0, 'f', 0)});
    rows.push_back(
        {QStringLiteral("Round made again after a rebuild of 100,000 files, half heard (read from the store)"),
         QStringLiteral("-"), ms(RoundFigures::afterRebuild(folder, Files, runs)), QString()});
}

// The hook on songs of known structure, against two other ways to start.
void addHookRows(std::vector<Row> &rows, const QString &folder)
{
    // The GNU ?: gives 30 when the variable is unset, zero or not a number; qMax lifts a negative
    // value to 1.
    const int songs = qMax(1, qEnvironmentVariableIntValue("TESSALOOP_BENCH_SONGS") ?: 30);
    const HookFigures::Figures f = HookFigures::measure(folder + QStringLiteral("/hook-songs"), songs);
    // Failures are printed as a note but do not stop the rows.
    if (!f.failures.isEmpty())
        std::printf("note: hook figures:%s\n", qPrintable(f.failures));
    // A share of 0.925 shows as "92.5%".
    const auto percent = [](double share) { return QStringLiteral("%1%").arg(100.0 * share, 0, 'f', 1); };
    rows.push_back(
        {QStringLiteral("Hook starts inside a chorus: %1 songs of 2-6 min, 70-160 bpm, MP3 (%2 with a quieter chorus)")
             .arg(f.songs)
             .arg(f.quietChoruses),
         QStringLiteral(">= 90%"),
         f.songs == 0 ? QStringLiteral("n/a")
                      : QStringLiteral("one drawn per song %1; all %2 starts %3; hook in %4 of %5 songs")
                            .arg(percent(f.drawnInChorus))
                            .arg(f.starts)
                            .arg(percent(f.starts ? double(f.startsInChorus) / f.starts : 0.0))
                            .arg(f.found)
                            .arg(f.songs),
         QStringLiteral("uniform random start %1, loudest 10 s %2")
             .arg(percent(f.uniformInChorus), percent(f.loudestInChorus))});
    // Whole milliseconds, unlike ms(), which shows one decimal.
    const auto cpu = [](const Samples &s) {
        return s.empty() ? QStringLiteral("n/a")
                         : QStringLiteral("%1 ms (%2)").arg(s.median(), 0, 'f', 0).arg(s.worst(), 0, 'f', 0);
    };
    // The anchor's percentage falls back to 0 when the median time per minute is not positive,
    // which avoids a division by zero.
    rows.push_back({QStringLiteral("Hook analysis, processor time per minute of audio (decode + analysis, all threads)"),
                    QStringLiteral("<= 75 ms (300 ms a 4-min MP3)"),
                    cpu(f.cpuPerMinute) + QStringLiteral("; a 4-min file ") + cpu(f.cpuFourMinutes),
                    QStringLiteral("decode alone %1 = %2% of it")
                        .arg(cpu(f.decodeCpuPerMinute))
                        .arg(f.cpuPerMinute.median() > 0
                                 ? 100.0 * f.decodeCpuPerMinute.median() / f.cpuPerMinute.median()
                                 : 0.0,
                             0, 'f', 0)});
}

}

// Declared here because main calls them before their definitions further down.
void soundRows(std::vector<Row> &rows, const BenchData &data, int runs, const QString &program);
void memoryRows(std::vector<Row> &rows, const BenchData &data);

// Worst first, then median, the reverse of ms(): the goal for clicks is on the worst cut.
QString db(const Samples &s)
{
    return QStringLiteral("%1 dB (median %2 dB)").arg(s.worst(), 0, 'f', 1).arg(s.median(), 0, 'f', 1);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs before anything else, including the child mode below, which also plays through
    // GStreamer.
    gst_init(&argc, &argv);
    // A child run for the first start in a new process.
    if (argc == 4 && qstrcmp(argv[1], "--first-start") == 0)
        return PlaybackFigures::runFirstStart(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toDouble());
    // The usage note returns 0, in keeping with a table that never fails the build.
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_table DATA_FOLDER [TESSALOOP_EXECUTABLE]\n");
        return 0;
    }
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // A missing or zero variable gives 7 runs, and anything below 3 is raised to 3. coldRuns is
    // about half of that plus one: 7 runs give 4, while 3 or 4 runs give 3.
    const int runs = qMax(3, qEnvironmentVariableIntValue("TESSALOOP_BENCH_RUNS") ?: 7);
    const int coldRuns = qMax(3, runs / 2 + 1);
    const bool cold = canDropCaches();

    // These single-part branches each print their own table and return before the benchmark data
    // is prepared; the store figure makes its own databases.
    if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("store")) {
        std::vector<Row> rows{{QStringLiteral("Figure"), QStringLiteral("Goal"), QStringLiteral("Now: median (worst)"),
                               QStringLiteral("Anchor, same run: median (worst)")}};
        addStoreRows(rows, runs);
        print(rows);
        return 0;
    }
    if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("cull")) {
        std::vector<Row> rows{{QStringLiteral("Figure"), QStringLiteral("Goal"), QStringLiteral("Now: median (worst)"),
                               QStringLiteral("Anchor, same run: median (worst)")}};
        addCullRows(rows, QString::fromLocal8Bit(argv[1]), runs);
        print(rows);
        return 0;
    }
    // The rounds figures, plus the round start-ups when a program is given, a display exists and
    // the data can be prepared; roundsOnly leaves out the 10,000-file start.
    if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("rounds")) {
        std::vector<Row> rows{{QStringLiteral("Figure"), QStringLiteral("Goal"), QStringLiteral("Now: median (worst)"),
                               QStringLiteral("Anchor, same run: median (worst)")}};
        const QString folder = QString::fromLocal8Bit(argv[1]);
        QDir().mkpath(folder);
        addRoundRows(rows, folder, runs);
        BenchData data;
        data.folder = folder;
        if (!program.isEmpty() && AppFigures::haveDisplay() && data.prepare(folder))
            addStartUpRows(rows, data, program, runs, true);
        print(rows);
        return 0;
    }
    // TESSALOOP_BENCH_ONLY=stalls: the bounded search for a run that stands
    // still after edits of the seconds box (TESSALOOP_BENCH_SEQUENCES, 100).
    if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("stalls")) {
        BenchData data;
        if (!data.prepare(QString::fromLocal8Bit(argv[1])))
            return 1;
        SoundServer server;
        if (!server.ok()) {
            std::printf("no private PulseAudio daemon\n");
            return 1;
        }
        // Any positive value of the variable is used; unset, zero or negative gives 100.
        const int sequences = qEnvironmentVariableIntValue("TESSALOOP_BENCH_SEQUENCES") > 0
            ? qEnvironmentVariableIntValue("TESSALOOP_BENCH_SEQUENCES")
            : 100;
        const SeamFigures::StallSearch found = SeamFigures::searchStalls(data.tones, sequences, 400, 2718);
        std::printf("%d sequences, %d edits, %d sections; longest still while playing: %.2f s (%s) after: %s\n",
                    found.sequences, found.edits, found.sections, found.longestStillSeconds,
                    qPrintable(found.stillState), qPrintable(found.before.join(QStringLiteral(", "))));
        return 0;
    }
    if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("hooks")) {
        std::vector<Row> rows{{QStringLiteral("Figure"), QStringLiteral("Goal"), QStringLiteral("Now: median (worst)"),
                               QStringLiteral("Anchor, same run: median (worst)")}};
        addHookRows(rows, QString::fromLocal8Bit(argv[1]));
        print(rows);
        return 0;
    }
    // Only the folder trees are prepared; the load average is read around the scan rows alone.
    if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("scan")) {
        BenchData data;
        data.prepareTrees(QString::fromLocal8Bit(argv[1]));
        const QString loadBefore = loadAverage();
        std::vector<Row> rows{{QStringLiteral("Figure"), QStringLiteral("Goal"), QStringLiteral("Now"),
                               QStringLiteral("Anchor, same run")}};
        addScanRows(rows, data, runs);
        std::printf("\nload average before: %s, after: %s; %d runs of each\n\n", qPrintable(loadBefore),
                    qPrintable(loadAverage()), runs);
        print(rows);
        return 0;
    }
    // Frame tables the player keeps on disk go beside the data, not into the
    // user's cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/cache")));
    // Minute 50 in seconds: 50 × 60 = 3000.
    constexpr double Minute50 = 3000.0;
    const bool formatsOnly = qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("formats");
    BenchData data;
    data.folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(data.folder);
    // Format figures use only the per-format files, so a failed prepare stops only the other
    // paths.
    if (!formatsOnly && !data.prepare(data.folder)) {
        std::printf("benchmark data could not be made; no table.\n");
        return 0;
    }
    const QString loadBefore = loadAverage();
    std::vector<Row> rows{{QStringLiteral("Figure"), QStringLiteral("Goal"), QStringLiteral("Now: median (worst)"),
                           QStringLiteral("Anchor, same run: median (worst)")}};
    // Flushed at once, so the line shows before a long measurement even when the output is piped.
    const auto progress = [](const char *what) {
        std::printf("measuring %s...\n", what);
        std::fflush(stdout);
    };

    // The other formats: the same starts, against a bare playbin's accurate seek.
    const auto addFormatRows = [&] {
        for (const QString &extension : BenchData::otherFormats()) {
            const QString four = data.formatFile(extension, 4);
            const QString sixty = data.formatFile(extension, 60);
            // A format without both its 4-minute and 60-minute file gets no rows.
            if (four.isEmpty() || sixty.isEmpty())
                continue;
            const QString name = BenchData::formatName(extension);
            // The 4-minute file starts at 120 s, its middle, and the 60-minute file at 3000 s,
            // minute 50.
            for (const auto &[file, label, at] :
                 {std::tuple{four, QStringLiteral("4-min"), 120.0}, std::tuple{sixty, QStringLiteral("60-min"), Minute50}}) {
                rows.push_back({QStringLiteral("%1: section start in a %2 file at %3 s, warm").arg(name, label).arg(at),
                                QStringLiteral("<= 20 ms"), ms(PlaybackFigures::sectionStart(file, at, runs, false)),
                                QStringLiteral("playbin accurate ")
                                    + ms(PlaybackFigures::bareStart(file, at, runs, true, false))});
                // Cold rows appear only when canDropCaches() allowed them, with coldRuns runs.
                if (cold)
                    rows.push_back(
                        {QStringLiteral("%1: section start in a %2 file at %3 s, cold").arg(name, label).arg(at),
                         QStringLiteral("-"), ms(PlaybackFigures::sectionStart(file, at, coldRuns, true)),
                         QStringLiteral("playbin accurate ")
                             + ms(PlaybackFigures::bareStart(file, at, coldRuns, true, true))});
            }
        }
    };
    // TESSALOOP_BENCH_ONLY=seek: the starts that need a file's frames found:
    // the first start in long MP3s never opened before, FLAC and WavPack.
    if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("seek")) {
        // Only FLAC and WavPack, at minute 50 of their 60-minute files, with 3 × runs for the
        // section start but runs for the playbin anchor.
        for (const QString &extension : {QStringLiteral("flac"), QStringLiteral("wv")}) {
            const QString sixty = data.formatFile(extension, 60);
            if (sixty.isEmpty())
                continue;
            rows.push_back({QStringLiteral("%1: section start in a 60-min file at 3000 s, warm")
                                .arg(BenchData::formatName(extension)),
                            QStringLiteral("<= 20 ms"), ms(PlaybackFigures::sectionStart(sixty, Minute50, 3 * runs, false)),
                            QStringLiteral("playbin accurate ")
                                + ms(PlaybackFigures::bareStart(sixty, Minute50, runs, true, false))});
        }
        data.vbr60 = data.folder + QStringLiteral("/vbr-xing-60min.mp3");
        data.bare60 = data.folder + QStringLiteral("/vbr-bare-60min.mp3");
        addNeverOpenedRows(rows, data, Minute50, runs);
        print(rows);
        return 0;
    }
    // TESSALOOP_BENCH_ONLY=formats: the other formats' starts alone.
    if (formatsOnly) {
        addFormatRows();
        print(rows);
        return 0;
    }
    // TESSALOOP_BENCH_ONLY=lists: the list figures alone (rebuild, saving,
    // start-ups, adding), for quick looks; =sound and =memory likewise.
    const QString only = qEnvironmentVariable("TESSALOOP_BENCH_ONLY");
    // An empty TESSALOOP_BENCH_ONLY runs every part below; "starts" runs this block and returns
    // inside it.
    if (only.isEmpty() || only == QLatin1String("starts")) {
        // Section starts.
        progress("section starts");
        const QStringList longFiles{data.cbr60, data.vbr60, data.bare60};
        const QStringList longNames{QStringLiteral("CBR"), QStringLiteral("VBR, Xing"),
                                    QStringLiteral("VBR, no header")};
        // Every file is played once before the timed starts.
        for (const QString &f : longFiles)
            PlaybackFigures::prime(f);
        PlaybackFigures::prime(data.fourMinutes);
        // Warm starts in turns over the files, so a change in the machine's load
        // falls on all of them alike.
        Samples four;
        std::vector<Samples> at50(size_t(longFiles.size())), at5(size_t(longFiles.size()));
        {
            // The starter is scoped so it is gone before the bare playbin anchors below run.
            PlaybackFigures::Starter starter;
            const auto add = [](Samples &to, double value) {
                // A negative start time means no figure, so it adds no sample.
                if (value >= 0)
                    to.add(value);
            };
            // A start takes milliseconds: three times the runs steady the medians.
            for (int r = 0; r < 3 * runs; ++r) {
                add(four, starter.start(data.fourMinutes, 120.0));
                for (int i = 0; i < longFiles.size(); ++i) {
                    add(at50[size_t(i)], starter.start(longFiles[i], Minute50));
                    add(at5[size_t(i)], starter.start(longFiles[i], 300.0));
                }
            }
        }
        rows.push_back({QStringLiteral("Section start, 4-min file, warm"), QStringLiteral("<= 10 ms"), ms(four),
                        QStringLiteral("playbin default seek ")
                            + ms(PlaybackFigures::bareStart(data.fourMinutes, 120.0, runs, false, false))});
        if (cold)
            rows.push_back({QStringLiteral("Section start, 4-min file, cold"), QStringLiteral("-"),
                            ms(PlaybackFigures::sectionStart(data.fourMinutes, 120.0, coldRuns, true)),
                            QStringLiteral("playbin default seek ")
                                + ms(PlaybackFigures::bareStart(data.fourMinutes, 120.0, coldRuns, false, true))});
        // The slowest median over the three MP3 kinds at minute 50, used for the 60-min / 4-min
        // ratio: 14 ms over 8 ms gives 1.75x.
        double worstLongMedian = 0.0;
        for (int i = 0; i < longFiles.size(); ++i) {
            worstLongMedian = qMax(worstLongMedian, at50[size_t(i)].median());
            rows.push_back({QStringLiteral("Section start at minute 50 of 60, %1, warm").arg(longNames[i]),
                            QStringLiteral("<= 20 ms, sample-exact"),
                            ms(at50[size_t(i)]) + QStringLiteral("; at minute 5: ") + ms(at5[size_t(i)]),
                            QStringLiteral("playbin accurate ")
                                + ms(PlaybackFigures::bareStart(longFiles[i], Minute50, runs, true, false))
                                + QStringLiteral(", default ")
                                + ms(PlaybackFigures::bareStart(longFiles[i], Minute50, runs, false, false))});
            if (cold)
                rows.push_back({QStringLiteral("Section start at minute 50 of 60, %1, cold").arg(longNames[i]),
                                QStringLiteral("<= 20 ms"),
                                ms(PlaybackFigures::sectionStart(longFiles[i], Minute50, coldRuns, true)),
                                QStringLiteral("playbin accurate ")
                                    + ms(PlaybackFigures::bareStart(longFiles[i], Minute50, coldRuns, true, true))
                                    + QStringLiteral(", default ")
                                    + ms(PlaybackFigures::bareStart(longFiles[i], Minute50, coldRuns, false, true))});
        }
        addFormatRows();
        // The length of a file without a header is counted before the start
        // is drawn; a table kept on disk by an earlier run gives it at once.
        const auto firstStart = [](const PlaybackFigures::FirstStart &f) {
            return f.times.empty() ? QStringLiteral("n/a")
                                   : ms(f.times)
                    + QStringLiteral("; began %1 s from 50:00, length %2 s").arg(f.worstOffset, 0, 'f', 3).arg(f.duration, 0, 'f', 1);
        };
        rows.push_back({QStringLiteral("First start at minute 50 of a VBR file not seen before, Xing"),
                        QStringLiteral("starts at 50:00"),
                        firstStart(PlaybackFigures::firstSectionStart(data.vbr60, Minute50, 3)), QString()});
        rows.push_back({QStringLiteral("First start at minute 50 of a VBR file not seen before, no header"),
                        QStringLiteral("starts at 50:00"),
                        firstStart(PlaybackFigures::firstSectionStart(data.bare60, Minute50, 3)), QString()});
        // The child is this same executable in its --first-start mode.
        rows.push_back({QStringLiteral("First start at minute 50, VBR no header, new process, table on disk"),
                        QStringLiteral("starts at 50:00"),
                        firstStart(PlaybackFigures::firstStartInNewProcess(QCoreApplication::applicationFilePath(),
                                                                          data.bare60, Minute50)),
                        QString()});
        rows.push_back({QStringLiteral("Section start, 60-min file / 4-min file"), QStringLiteral("<= 1.5x"),
                        four.median() > 0
                            ? QStringLiteral("%1x (slowest kind)").arg(worstLongMedian / four.median(), 0, 'f', 2)
                            : QStringLiteral("n/a"),
                        QString()});

        // TESSALOOP_BENCH_ONLY=starts: the section starts alone, for quick looks.
        if (qEnvironmentVariable("TESSALOOP_BENCH_ONLY") == QLatin1String("starts")) {
            print(rows);
            return 0;
        }

        progress("loads");
        for (int i = 0; i < longFiles.size(); ++i) {
            rows.push_back(
                {QStringLiteral("Load + duration, 60-min %1, warm").arg(longNames[i]), QStringLiteral("<= 8 ms"),
                 ms(PlaybackFigures::load(longFiles[i], runs, false)),
                 QStringLiteral("playbin load ") + ms(PlaybackFigures::bareLoad(longFiles[i], runs, false))});
            if (cold)
                rows.push_back(
                    {QStringLiteral("Load + duration, 60-min %1, cold").arg(longNames[i]), QStringLiteral("<= 8 ms"),
                     ms(PlaybackFigures::load(longFiles[i], coldRuns, true)),
                     QStringLiteral("playbin load ") + ms(PlaybackFigures::bareLoad(longFiles[i], coldRuns, true))});
        }
    }

    if (only.isEmpty() || only == QLatin1String("sound")) {
        progress("seams and commands at the sound server");
        soundRows(rows, data, runs, program);
    }
    if (only.isEmpty() || only == QLatin1String("memory")) {
        progress("memory over many sections");
        memoryRows(rows, data);
    }
    // These two modes print only their own rows and skip the folder, store, hook, round and
    // start-up figures.
    if (only == QLatin1String("sound") || only == QLatin1String("memory")) {
        print(rows);
        return 0;
    }

    progress("folder rebuilds");
    // One untimed run of each, which warms the tree and gives the counts compared after the loop.
    qsizetype built = 0, found = 0;
    ListFigures::rebuild(data.tree, 1, false, &built);
    ListFigures::find(data.tree, true, 1, false, &found);
    // The cold pass runs only when the page cache can be dropped.
    for (bool isCold : {false, true}) {
        if (isCold && !cold)
            break;
        const int n = isCold ? coldRuns : runs;
        Samples rebuild, find, readable;
        // Interleaved, so a change in the machine's load falls on all three.
        for (int i = 0; i < n; ++i) {
            const Samples r = ListFigures::rebuild(data.tree, 1, isCold);
            const Samples f = ListFigures::find(data.tree, false, 1, isCold);
            const Samples fr = ListFigures::find(data.tree, true, 1, isCold);
            rebuild.add(r.median());
            find.add(f.median());
            readable.add(fr.median());
        }
        // The ratio is taken against find -readable, the figure the goal names.
        rows.push_back({QStringLiteral("Folder rebuild, %1 files / %2 folders, %3")
                            .arg(data.treeFiles)
                            .arg(data.treeFolders)
                            .arg(isCold ? QStringLiteral("cold") : QStringLiteral("warm")),
                        QStringLiteral("<= 1.0x find -readable"),
                        ms(rebuild) + QStringLiteral(" = %1x").arg(rebuild.median() / readable.median(), 0, 'f', 2),
                        QStringLiteral("find ") + ms(find) + QStringLiteral(", find -readable ") + ms(readable)});
    }
    // Printed as a note; the row itself does not show the difference.
    if (built != found)
        std::printf("note: the rebuild found %lld files, find -readable %lld\n", (long long)built, (long long)found);

    progress("folder reading");
    addScanRows(rows, data, runs);

    progress("settings and list store");
    addStoreRows(rows, runs);
    addCullRows(rows, QString::fromLocal8Bit(argv[1]), runs);

    progress("hooks");
    addHookRows(rows, data.folder);

    progress("rounds");
    addRoundRows(rows, data.folder, runs);

    // Start-ups need both the program's path and a display; otherwise one row says why they were
    // not measured.
    if (!program.isEmpty() && AppFigures::haveDisplay()) {
        progress("start-ups");
        addStartUpRows(rows, data, program, runs, false);
    } else {
        rows.push_back({QStringLiteral("Start-up, memory, wake-ups"), QStringLiteral("-"),
                        QStringLiteral("not measured: no X display (run under xvfb-run)"), QString()});
    }
    progress("adding a folder tree");
    {
        Samples walk;
        qsizetype added = 0;
        // The figure is compared with a warm rebuild run just after it, with the same number of
        // runs.
        const Samples add = ListFigures::addAllInFolder(data.tree, qMax(3, runs / 2), &walk, &added);
        const Samples rebuild = ListFigures::rebuild(data.tree, qMax(3, runs / 2), false);
        rows.push_back(
            {QStringLiteral("\"Add All MP3 File(s) In Folder\" on the tree, until the window answers"),
             QStringLiteral("<= 1.5x rebuild"),
             ms(add) + QStringLiteral(" = %1x; walk alone ").arg(add.median() / rebuild.median(), 0, 'f', 2) + ms(walk),
             QStringLiteral("rebuild ") + ms(rebuild)});
        // The count is compared with the rebuild's count from the untimed run before the rebuild
        // rows.
        if (added != built)
            std::printf("note: adding took %lld files, the rebuild %lld\n", (long long)added, (long long)built);
    }

    // Load averages from before the first measurement and from now bracket the whole run.
    std::printf("\nload average before: %s, after: %s; %d warm runs, %s\n\n", qPrintable(loadBefore),
                qPrintable(loadAverage()), runs,
                cold ? qPrintable(QStringLiteral("%1 cold runs (page cache dropped before each)").arg(coldRuns))
                     : "no cold runs (dropping the page cache needs root)");
    print(rows);
    return 0;
}

// The seam and command rows need a private PulseAudio daemon; without one a single n/a row stands
// in for them. The stall row after the if/else is added either way.
void soundRows(std::vector<Row> &rows, const BenchData &data, int runs, const QString &program)
{
    SoundServer server;
    if (!server.ok()) {
        rows.push_back({QStringLiteral("Seams, commands at the sound server"), QStringLiteral("-"),
                        QStringLiteral("not measured: no private PulseAudio daemon"), QString()});
    } else {
        // TESSALOOP_BENCH_SEAMS: how many seams to record (600 for ten
        // minutes of skimming).
        const int seamCount = qEnvironmentVariableIntValue("TESSALOOP_BENCH_SEAMS") > 0
            ? qEnvironmentVariableIntValue("TESSALOOP_BENCH_SEAMS")
            : 50;
        const SeamFigures::Seams seams = SeamFigures::seams(server, data.tones, seamCount);
        rows.push_back({QStringLiteral("Digital silence at a seam (%1 seams of 1-s pure-tone sections)").arg(seams.seams),
                        QStringLiteral("<= 5 ms"), seams.seams ? ms(seams.silenceMs) : QStringLiteral("n/a"), QString()});
        rows.push_back({QStringLiteral("Click at a cut: energy above 6 kHz over the steady tone's, worst cut"),
                        QStringLiteral("<= 12 dB"),
                        seams.clickDb.empty() ? QStringLiteral("n/a") : db(seams.clickDb),
                        QStringLiteral("%1 cuts in and out").arg(seams.clickDb.ms.size())});
        rows.push_back({QStringLiteral("Dropouts inside sections, apart from the seams (load average %1)")
                            .arg(loadAverage()),
                        QStringLiteral("0"),
                        seams.seams ? QString::number(seams.dropouts) : QStringLiteral("n/a"),
                        QStringLiteral("%1 s recorded").arg(seams.recordedSeconds, 0, 'f', 0)});
        const SeamFigures::Commands c =
            SeamFigures::commands(server, data.silence, data.tones.first(), data.toneWav, qMax(5, runs));
        // Each command is shown as its own time and its difference from paplay's median: 30.0 ms
        // against a median of 22.5 gives "+7.5 ms". A faster command shows the minus sign of the
        // number itself.
        const double anchor = c.paplay.median();
        const auto versus = [&](const Samples &s) {
            return s.empty() ? QStringLiteral("n/a")
                             : ms(s) + QStringLiteral(" = paplay %1%2 ms")
                                           .arg(s.median() >= anchor ? QStringLiteral("+") : QString())
                                           .arg(s.median() - anchor, 0, 'f', 1);
        };
        const QString paplay = QStringLiteral("paplay of a WAV ") + ms(c.paplay);
        rows.push_back({QStringLiteral("Next until the new section is heard (prepared section)"),
                        QStringLiteral("<= paplay + 20 ms"), versus(c.next), paplay});
        rows.push_back({QStringLiteral("Previous in list order until heard (file loaded then)"),
                        QStringLiteral("<= paplay + 20 ms"), versus(c.previous), paplay});
        rows.push_back({QStringLiteral("Start until heard (file loaded then)"), QStringLiteral("<= paplay + 20 ms"),
                        versus(c.start), paplay});
        // Bus-call figures need the running program, so they need its path and a display, like the
        // start-ups.
        if (!program.isEmpty() && AppFigures::haveDisplay()) {
            // The running program, by bus calls: the trash against Next.
            const ProgramCommandFigures::Figures p =
                ProgramCommandFigures::measure(server, program, data.silence, data.tones.first(), qMax(20, runs));
            rows.push_back({QStringLiteral("Program: Next by bus call until the next section is heard"),
                            QStringLiteral("-"), p.ok ? ms(p.next) : QStringLiteral("n/a"), QString()});
            rows.push_back({QStringLiteral("Program: Trash by bus call until the next section is heard"),
                            QStringLiteral("<= Next"), p.ok ? ms(p.trash) : QStringLiteral("n/a"),
                            p.ok ? QStringLiteral("Next ") + ms(p.next) : QString()});
        }
    }
    // Set before the stall figures, which run whether or not the sound server came up.
    qputenv("TESSALOOP_TEST_BINARY_DIR", QByteArrayLiteral(TESSALOOP_BUILD_DIR));
    // Eight seconds of ticks while the hung file is met, after the two idle seconds that answers()
    // always takes first.
    const StallFigures::Answers answers = StallFigures::answers(data.tones.first(), 8);
    // Empty samples while hung mean the copy or the share's mount failed, shown as n/a.
    rows.push_back({QStringLiteral("Window's answer while a file's reads hang (10-ms timer, lateness)"),
                    QStringLiteral("<= 50 ms"),
                    answers.whileHung.empty() ? QStringLiteral("n/a: FUSE cannot be mounted here")
                                              : ms(answers.whileHung),
                    QStringLiteral("idle ") + ms(answers.idle)});
}

void memoryRows(std::vector<Row> &rows, const BenchData &data)
{
    // The row is reported only if all 5000 sections ran; fewer means the run stalled.
    constexpr int Sections = 5000;
    const SectionSoak::Figures f = SectionSoak::run(data.tones, 500, Sections);
    // Bytes of heap growth turned into KB per 1,000 sections: growth of 2,048,000 bytes over 5000
    // sections is 2000 KB × 1000 / 5000 = 400 KB.
    const auto perThousand = [&](double from, double to, int sections) {
        return (to - from) / 1024.0 * 1000.0 / sections;
    };
    rows.push_back(
        {QStringLiteral("Heap growth per 1,000 sections (%1 one-second sections as fast as they go)").arg(f.sections),
         QStringLiteral("0 within noise"),
         f.sections < Sections
             ? QStringLiteral("n/a: the run stalled after %1 sections").arg(f.sections)
             : QStringLiteral("%1 KB (heap %2 -> %3 MB; threads %4 -> %5; %6 s)")
                   .arg(perThousand(f.heapBefore, f.heapAfter, Sections), 0, 'f', 1)
                   .arg(f.heapBefore / 1048576.0, 0, 'f', 2)
                   .arg(f.heapAfter / 1048576.0, 0, 'f', 2)
                   .arg(f.threadsBefore)
                   .arg(f.threadsAfter)
                   .arg(f.seconds, 0, 'f', 0),
         QStringLiteral("first half %1 KB, second half %2 KB")
             .arg(perThousand(f.heapBefore, f.heapHalfway, Sections / 2), 0, 'f', 1)
             .arg(perThousand(f.heapHalfway, f.heapAfter, Sections / 2), 0, 'f', 1)});
}
