#pragma once

#include "SequencerRig.h"
#include "clsMusic.h"

#include <memory>

typedef struct _GstElement GstElement;

// The real player and sequencer over the given files, with recorded boxes
// and a fake window: list order, the set section length, the given draws.
// The output is the sink given (taken over) or the tests' fake sink.
struct PlayerRig
{
    PlayerRig(const QStringList &files, QList<double> draws, const QString &seconds, GstElement *sink = nullptr)
        : player(sink ? std::make_unique<clsMusic>(sink) : std::make_unique<clsMusic>())
        , random(std::move(draws))
        , sequencer(*player, list, random, boxes, host)
    {
        list.replace(files);
        host.seconds = seconds;
    }

    std::unique_ptr<clsMusic> player;
    PlayList list;
    FixedRandomSource random;
    RecordingMessageBoxes boxes;
    FakeSequencerHost host;
    SectionSequencer sequencer;
};
