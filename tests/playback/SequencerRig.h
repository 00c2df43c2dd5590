#pragma once

#include "PlayList.h"
#include "SectionSequencer.h"
#include "support/FakePlayer.h"
#include "support/FixedRandomSource.h"
#include "support/RecordingMessageBoxes.h"

#include <QFile>
#include <QTemporaryDir>

class FakeSequencerHost : public SequencerHost
{
public:
    PlayMode mode = PlayMode::InOrder;
    QString seconds = QStringLiteral("10");
    int timerEnables = 0;
    QStringList marked;
    // For each section started: it followed one that ran out by itself.
    QList<bool> seams;
    std::function<void()> whenStarted;

    PlayMode playMode() const override { return mode; }
    QString secondsText() const override { return seconds; }
    void enableSectionTimer() override { ++timerEnables; }
    void onSectionStarted(const QString &path, bool followsSeam) override
    {
        marked.append(path);
        seams.append(followsSeam);
        if (whenStarted)
            whenStarted();
    }
};

// A sequencer on a fake player over a play list of real (empty) files, each
// of which the fake player loads with the given duration.
class SequencerRig
{
public:
    explicit SequencerRig(int files, QList<double> randomValues = {0.0}, double duration = 100.0)
        : random(std::move(randomValues))
        , sequencer(player, playList, random, boxes, host)
    {
        QStringList paths;
        for (int i = 1; i <= files; ++i) {
            const QString p = dir.filePath(QStringLiteral("song%1.mp3").arg(i));
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            paths.append(p);
            player.durations.insert(p, duration);
        }
        playList.replace(paths);
    }

    QString path(int position) const { return playList.item(position); }

    QTemporaryDir dir;
    FakePlayer player;
    PlayList playList;
    FixedRandomSource random;
    RecordingMessageBoxes boxes;
    FakeSequencerHost host;
    SectionSequencer sequencer;
};
