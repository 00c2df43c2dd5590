/*
 * Answers each start request through a ticket-keyed Ask that can pass through a wait for the hook,
 * a silence probe on the pool, and a single-shot timer that forces an answer by the due time.
 * choose records the Ask and calls advance. advance finishes at a hook occurrence, parks the Ask
 * until Hooks::known or its timer fires, or moves on to trySilence. Probe results come back
 * through the shared Mailbox as queued calls to onProbed, which either finishes or redraws and
 * probes again. finish and cancel release the Ask's probe and timer before erasing it.
 */
#include "SectionStarts.h"

#include "Hooks.h"
#include "Options.h"
#include "RandomSource.h"
#include "SilenceRule.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sound found before the current start plus this lead keeps the start as drawn.
constexpr double LeadSeconds = SilenceRule::LeadMilliseconds / 1000.0;

int millisecondsUntil(Clock::time_point at)
{
    const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()).count();
    // Clamped to between zero and one day, so a time already past fires at once and the value fits
    // the int that QTimer takes.
    return int(qBound(qint64(0), left, qint64(24 * 3600 * 1000)));
}

}

SectionStarts::SectionStarts(const Options &options, Hooks &hooks, RandomSource &random, Probe probe, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_hooks(hooks)
    , m_random(random)
    , m_probe(std::move(probe))
    , m_mailbox(std::make_shared<Mailbox>())
{
    // Pool tasks reach this object only through the mailbox, whose target the destructor clears
    // under the mutex.
    m_mailbox->target = this;
    // A read that hangs holds up one probe until its deadline; the others go on.
    m_pool.setMaxThreadCount(4);
    connect(&hooks, &Hooks::known, this, &SectionStarts::onHookKnown);
}

SectionStarts::~SectionStarts()
{
    {
        // The target is cleared first so no finishing probe posts to this object; the stop flags
        // ask running probes to end, and waitForDone blocks until every pool task has returned.
        std::lock_guard<std::mutex> lock(m_mailbox->mutex);
        m_mailbox->target = nullptr;
    }
    for (auto &[ticket, ask] : m_asks)
        if (ask.stop)
            ask.stop->store(true);
    m_pool.waitForDone();
}

quint64 SectionStarts::choose(const Request &request, std::function<double()> redraw, Answer answer)
{
    // Tickets start at 1, so 0 is free to mean "already answered".
    const quint64 ticket = ++m_nextTicket;
    Ask &ask = m_asks[ticket];
    ask.request = request;
    ask.redraw = std::move(redraw);
    ask.answer = std::move(answer);
    ask.current = request.drawn;
    ask.due = Clock::now() + std::chrono::milliseconds(qMax(0, request.waitMs));
    advance(ticket);
    // advance may have answered at once (a known hook, or no probing needed), erasing the Ask and
    // calling the answer before choose returns; in that case 0 is returned.
    return m_asks.count(ticket) ? ticket : 0;
}

void SectionStarts::advance(quint64 ticket)
{
    Ask &ask = m_asks.at(ticket);
    if (m_options.startAtHook()) {
        if (const std::optional<std::vector<double>> starts = m_hooks.starts(ask.request.path)) {
            // The code treats wholeNumber(n) as giving 1 to n, so the minus one makes it an index.
            // A hook known to have no occurrences falls through to the silence check.
            if (!starts->empty()) {
                finish(ticket, (*starts)[size_t(m_random.wholeNumber(int(starts->size())) - 1)]);
                return;
            }
        } else {
            // Hook not known yet: it is asked for, then waited for only while the due time leaves
            // SilenceReserveMs over. With the answer due in 1000 ms, the wait lasts 700 ms; with
            // it due in 200 ms, the request goes straight to the silence check.
            m_hooks.want(ask.request.path, true);
            // Only a section prepared well ahead waits for its hook; after a
            // command the file plays from its drawn start.
            const Clock::time_point hookDue = ask.due - std::chrono::milliseconds(SilenceReserveMs);
            if (Clock::now() < hookDue) {
                ask.waitingForHook = true;
                arm(ask, ticket, hookDue);
                return;
            }
        }
    }
    trySilence(ticket);
}

void SectionStarts::onHookKnown(const QString &path)
{
    // Tickets are collected first, because advance can reach answer callbacks that cancel or add
    // entries in m_asks.
    std::vector<quint64> waiting;
    for (const auto &[ticket, ask] : m_asks)
        if (ask.waitingForHook && ask.request.path == path)
            waiting.push_back(ticket);
    for (const quint64 ticket : waiting) {
        // An answer given meanwhile may have cancelled another.
        const auto it = m_asks.find(ticket);
        if (it == m_asks.end() || !it->second.waitingForHook)
            continue;
        it->second.waitingForHook = false;
        advance(ticket);
    }
}

void SectionStarts::trySilence(quint64 ticket)
{
    Ask &ask = m_asks.at(ticket);
    ask.waitingForHook = false;
    // Where the section still fits; a file no longer than a section has no room.
    const double latest = ask.request.duration - ask.request.seconds;
    // For a 180 s file with 20 s sections, latest is 160; for a 15 s file it is -5, and no probe
    // runs. The probe is also skipped when the option is off, no probe was given, or the due time
    // has passed.
    if (!m_options.skipSilentStarts() || !m_probe || latest <= 0.0 || Clock::now() >= ask.due) {
        finish(ticket, ask.current);
        return;
    }
    ask.probing = true;
    ask.stop = std::make_shared<std::atomic<bool>>(false);
    // The timer guarantees an answer by the due time even if the probe hangs.
    arm(ask, ticket, ask.due);
    // The task captures copies of what it needs rather than the Ask, which may be erased before
    // the task runs.
    m_pool.start([probe = m_probe, mailbox = m_mailbox, stop = ask.stop, ticket, path = ask.request.path,
                  from = ask.current, latest, due = ask.due] {
        const SoundProbe::Answer answer = probe(path, from, latest, due, stop.get());
        std::lock_guard<std::mutex> lock(mailbox->mutex);
        if (mailbox->target)
            QMetaObject::invokeMethod(
                mailbox->target, [target = mailbox->target, ticket, answer] { target->onProbed(ticket, answer); },
                Qt::QueuedConnection);
    });
}

void SectionStarts::onProbed(quint64 ticket, SoundProbe::Answer answer)
{
    const auto it = m_asks.find(ticket);
    // Answers for a ticket already finished or cancelled are dropped.
    if (it == m_asks.end() || !it->second.probing)
        return;
    Ask &ask = it->second;
    ask.probing = false;
    const double latest = ask.request.duration - ask.request.seconds;
    if (answer.kind == SoundProbe::Answer::Kind::Failed) {
        finish(ticket, ask.current);
        return;
    }
    // Sound within the lead keeps the drawn start; a later sound that still leaves room (at or
    // before latest) becomes the start.
    if (answer.kind == SoundProbe::Answer::Kind::Sound) {
        // Sound within the first quarter second: the start stands.
        if (answer.at < ask.current + LeadSeconds) {
            finish(ticket, ask.current);
            return;
        }
        if (answer.at <= latest) {
            finish(ticket, answer.at);
            return;
        }
    }
    // The sound comes too late for the section to fit: drawn again, a few
    // times, then played as drawn.
    if (ask.redraws >= SilenceRule::Redraws || !ask.redraw) {
        finish(ticket, ask.current);
        return;
    }
    ++ask.redraws;
    // The new start is probed from scratch with the same due time, so all redraws share one
    // deadline.
    ask.current = ask.redraw();
    trySilence(ticket);
}

void SectionStarts::arm(Ask &ask, quint64 ticket, Clock::time_point at)
{
    // One timer per Ask, made on the first arm and restarted on later ones.
    if (!ask.timer) {
        ask.timer = std::make_unique<QTimer>();
        ask.timer->setSingleShot(true);
        ask.timer->setTimerType(Qt::PreciseTimer);
        connect(ask.timer.get(), &QTimer::timeout, this, [this, ticket] {
            const auto it = m_asks.find(ticket);
            if (it == m_asks.end())
                return;
            // Firing during a hook wait with time left hands the rest to the silence check;
            // otherwise (a probe still running, or the due time passed) the current start is
            // given.
            if (it->second.waitingForHook && Clock::now() < it->second.due)
                trySilence(ticket);
            else
                finish(ticket, it->second.current);
        });
    }
    ask.timer->start(millisecondsUntil(at));
}

void SectionStarts::hurry(quint64 ticket, int waitMs)
{
    const auto it = m_asks.find(ticket);
    if (it == m_asks.end())
        return;
    Ask &ask = it->second;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(qMax(0, waitMs));
    // hurry only brings the due time forward; a later one is ignored.
    if (due >= ask.due)
        return;
    ask.due = due;
    // A hook wait ends at once and the silence check runs against the new due time; a running
    // probe keeps its own deadline, but the moved timer answers by the new one.
    if (ask.waitingForHook)
        trySilence(ticket);
    else
        arm(ask, ticket, due);
}

void SectionStarts::cancel(quint64 ticket)
{
    const auto it = m_asks.find(ticket);
    if (it == m_asks.end())
        return;
    forget(it->second);
    m_asks.erase(it);
}

void SectionStarts::finish(quint64 ticket, double start)
{
    const auto it = m_asks.find(ticket);
    if (it == m_asks.end())
        return;
    forget(it->second);
    // The answer is moved out and the Ask erased before the call, so the callback can call choose
    // or cancel here without touching an Ask that is gone.
    const Answer answer = std::move(it->second.answer);
    m_asks.erase(it);
    answer(start);
}

// Its probe stops, and its timer goes once out of its own signal.
void SectionStarts::forget(Ask &ask)
{
    if (ask.stop)
        ask.stop->store(true);
    if (ask.timer) {
        ask.timer->stop();
        ask.timer.release()->deleteLater();
    }
}
