/*
 * Measures how late a 10 ms timer fires on the calling thread, first with nothing playing and then
 * while a SectionSequencer starts a list whose first file sits on a share whose reads hang.
 * answers() serves a copy of the MP3 through StalledShare and samples two idle seconds. It then
 * starts the sequencer on the hung file, followed by the plain MP3, and samples for the given
 * seconds. If the copy or the mount fails, both sample sets come back empty.
 */
#include "StallFigures.h"

#include "PlayList.h"
#include "SectionSequencer.h"
#include "SystemRandomSource.h"
#include "clsMusic.h"
#include "support/RecordingMessageBoxes.h"
#include "support/StalledShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace StallFigures {

namespace {

// Fixed answers for the sequencer: list order, a seconds text of "2", and callbacks that do
// nothing.
class Host : public SequencerHost
{
public:
    PlayMode playMode() const override { return PlayMode::InOrder; }
    QString secondsText() const override { return QStringLiteral("2"); }
    void enableSectionTimer() override {}
    void onSectionStarted(const QString &, bool) override {}
};

// Each tick records how far past its 10 ms interval it came, floored at zero, so a tick 57 ms
// after the last one adds 47. processEvents waits at most 50 ms at a time, so the loop checks the
// deadline at least that often.
Samples lateness(int seconds)
{
    Samples out;
    QElapsedTimer clock;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        out.add(qMax<qint64>(0, clock.restart() - 10));
    });
    clock.start();
    timer.start();
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return out;
}

}

Answers answers(const QString &mp3, int seconds)
{
    Answers out;
    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("served"));
    QDir().mkpath(served);
    const QString hungName = StalledShare::stalledName(0, -1, QStringLiteral("hung.mp3"));
    if (!QFile::copy(mp3, served + QLatin1Char('/') + hungName))
        return out;
    StalledShare share(served, dir.filePath(QStringLiteral("share")));
    if (!share.isMounted())
        return out;
    out.idle = lateness(2);

    clsMusic player(QStringLiteral("fakesink sync=true"));
    PlayList list;
    list.replace({share.path(hungName), mp3});
    SystemRandomSource random;
    RecordingMessageBoxes boxes;
    Host host;
    SectionSequencer sequencer(player, list, random, boxes, host);
    sequencer.PlayTheFile(false, false);
    out.whileHung = lateness(seconds);
    player.StopPlaying();
    return out;
}

}
