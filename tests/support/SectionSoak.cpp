/*
 * Drives the real player and sequencer into a sink that never waits, counting section starts
 * through a host that always asks for random one-second sections. run plays the warm-up, then
 * samples heap bytes and thread count, and plays half the sections. It samples the heap again,
 * plays the rest and samples both once more, timing only the measured part. Section starts arrive
 * as events, so playUntil pumps the event loop while it waits.
 */
#include "support/SectionSoak.h"

#include "PlayList.h"
#include "SectionSequencer.h"
#include "SystemRandomSource.h"
#include "clsMusic.h"
#include "support/RecordingMessageBoxes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <malloc.h>

namespace SectionSoak {

namespace {

class Host : public SequencerHost
{
public:
    int started = 0;
    PlayMode playMode() const override { return PlayMode::Random; }
    QString secondsText() const override { return QStringLiteral("1"); }
    void enableSectionTimer() override {}
    void onSectionStarted(const QString &, bool) override { ++started; }
};

double heapInUse()
{
    // Freed memory the allocator still holds does not count.
    malloc_trim(0);
    return double(mallinfo2().uordblks);
}

int threads()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // "Threads:" is eight characters long, so mid(8) leaves just the count. An unreadable file or
    // a missing line gives 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return 0;
}

// Lets the sections go on until `count` have started; false when they stall.
bool playUntil(const Host &host, int count)
{
    QElapsedTimer sinceLast;
    sinceLast.start();
    int last = host.started;
    while (host.started < count) {
        // Each wait lasts at most 50 ms, so the stall clock is checked even when nothing arrives.
        // Ten seconds without a new start counts as a stall.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (host.started != last) {
            last = host.started;
            sinceLast.restart();
        } else if (sinceLast.elapsed() > 10000) {
            return false;
        }
    }
    return true;
}

}

Figures run(const QStringList &files, int warmUp, int sections)
{
    Figures figures;
    clsMusic player(QStringLiteral("fakesink sync=false"));
    PlayList list;
    list.replace(files);
    SystemRandomSource random;
    RecordingMessageBoxes boxes;
    Host host;
    SectionSequencer sequencer(player, list, random, boxes, host);
    sequencer.PlayTheFile(false, false);
    if (!playUntil(host, warmUp))
        return figures;
    figures.heapBefore = heapInUse();
    figures.threadsBefore = threads();
    QElapsedTimer clock;
    clock.start();
    // The comma operator sets heapHalfway only when the first half finished; on an earlier stall
    // it stays 0.
    const bool done = playUntil(host, warmUp + sections / 2) && (figures.heapHalfway = heapInUse(), true)
        && playUntil(host, warmUp + sections);
    figures.seconds = clock.elapsed() / 1000.0;
    // On a stall the count is what really started: with warmUp 5 and sections 100, a stall at 80
    // started gives 75.
    figures.sections = done ? sections : host.started - warmUp;
    figures.heapAfter = heapInUse();
    figures.threadsAfter = threads();
    player.StopPlaying();
    return figures;
}

}
