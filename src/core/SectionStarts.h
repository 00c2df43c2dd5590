#pragma once

#include "SoundProbe.h"
#include "StartChooser.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class Hooks;
class Options;
class RandomSource;

// Where each section starts, as the options say: at one of the song's hook's
// occurrences (chosen at random) when "Start at the Hook" is on and the hook
// is known; past a silent start when "Skip Silent Starts" is on: a section
// whose first quarter second holds no sound starts at the first sound
// instead, drawn again (at most three times) when the section would then no
// longer fit, and played as drawn last after that. The silence is looked
// for by the probe on a thread of a small pool of its own; nothing here
// waits on the window's thread, and every answer comes by the request's
// wait at the latest, with the start drawn when nothing better is known.
class SectionStarts : public QObject, public StartChooser
{
    Q_OBJECT

public:
    using Probe = std::function<SoundProbe::Answer(const QString &path, double from, double latest,
                                                   std::chrono::steady_clock::time_point deadline,
                                                   const std::atomic<bool> *stop)>;
    // A prepared section waits for its file's hook until this long before
    // its answer is due, leaving the rest to the silence check.
    static constexpr int SilenceReserveMs = 300;

    // probe: where the sound begins (SoundProbe::firstSound); left empty,
    // starts are never checked for silence.
    SectionStarts(const Options &options, Hooks &hooks, RandomSource &random, Probe probe,
                  QObject *parent = nullptr);
    ~SectionStarts() override;

    quint64 choose(const Request &request, std::function<double()> redraw, Answer answer) override;
    void hurry(quint64 ticket, int waitMs) override;
    void cancel(quint64 ticket) override;

private:
    struct Ask
    {
        Request request;
        std::function<double()> redraw;
        Answer answer;
        double current = 0.0;
        int redraws = 0;
        std::chrono::steady_clock::time_point due;
        bool waitingForHook = false;
        bool probing = false;
        std::shared_ptr<std::atomic<bool>> stop;
        std::unique_ptr<QTimer> timer;
    };
    // Where the probes' answers go while this lives.
    struct Mailbox
    {
        std::mutex mutex;
        SectionStarts *target = nullptr;
    };

    void advance(quint64 ticket);
    void trySilence(quint64 ticket);
    void onProbed(quint64 ticket, SoundProbe::Answer answer);
    void onHookKnown(const QString &path);
    void arm(Ask &ask, quint64 ticket, std::chrono::steady_clock::time_point at);
    void finish(quint64 ticket, double start);
    void forget(Ask &ask);

    const Options &m_options;
    Hooks &m_hooks;
    RandomSource &m_random;
    Probe m_probe;
    std::map<quint64, Ask> m_asks;
    quint64 m_nextTicket = 0;
    std::shared_ptr<Mailbox> m_mailbox;
    QThreadPool m_pool;
};
