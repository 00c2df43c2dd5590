/*
 * Plays files for the window's thread through two slots: the current file and the one prepared to
 * follow. A load opens a SectionSource with a fresh id and has the SectionFeeder watch it. The
 * sources and the feeder post their reports as application messages to one bus, watched here, and
 * onBusMessage routes each by id to its slot. A source reports Loaded, then Positioned once
 * position() places it at a section; the current slot's section is then played and the next slot's
 * is followed. GStreamer, the bus and the feeder are built on first use through feeder().
 */
#include "clsMusic.h"

#include "VolumeScale.h"

#include "SectionSource.h"

#include <QFileInfo>
#include <cmath>
#include <gst/gst.h>

namespace {

// Initializes GStreamer only if it is not yet initialized; build and makeAudioSink both call this
// first.
void ensureGstreamer()
{
    if (!gst_is_initialized())
        gst_init_check(nullptr, nullptr, nullptr);
}

GstElement *makeAudioSink(const QString &description)
{
    ensureGstreamer();
    // An empty or all-space description means the system's default output.
    if (description.trimmed().isEmpty())
        return gst_element_factory_make("autoaudiosink", nullptr);
    GError *error = nullptr;
    // TRUE ghosts the bin's unlinked pads, so a description such as "fakesink sync=true" works as
    // one sink element.
    GstElement *sink = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (error)
        g_error_free(error);
    // An output chosen on purpose that cannot be built stays silent rather
    // than falling back to the speakers.
    return sink ? sink : gst_element_factory_make("fakesink", nullptr);
}

// Runs a handler the window gave, after the player's own state is settled:
// the handler may load another file at once.
void call(const std::function<void()> &handler)
{
    if (handler) {
        // Called through a copy, because the handler may replace the very function it runs from,
        // for instance through setEvents.
        const std::function<void()> copy = handler;
        copy();
    }
}

}

// A null text falls back on the environment variable; an empty but non-null one means the default
// output even when the variable is set.
clsMusic::clsMusic(const QString &audioSinkDescription)
    : m_sinkDescription(audioSinkDescription.isNull() ? qEnvironmentVariable("TESSALOOP_AUDIO_SINK")
                                                      : audioSinkDescription)
{
    // GStreamer, its plugin registry and the output are made at the first
    // load: a window that only edits its lists never pays their megabytes.
}

clsMusic::clsMusic(GstElement *audioSink)
{
    build(audioSink);
}

clsMusic::~clsMusic()
{
    // The slots and the feeder, which post to the bus, are released before the bus's watch and the
    // bus itself.
    m_current = Slot();
    m_next = Slot();
    m_feeder.reset();
    if (m_inbox) {
        gst_bus_remove_watch(m_inbox);
        gst_object_unref(m_inbox);
    }
}

void clsMusic::build(GstElement *audioSink)
{
    ensureGstreamer();
    m_inbox = gst_bus_new();
    // The watch runs on the default main context; the thunk passes each message to onBusMessage
    // along with this.
    m_busWatch = gst_bus_add_watch(m_inbox, reinterpret_cast<GstBusFunc>(&clsMusic::onBusMessageThunk), this);
    m_feeder = std::make_unique<SectionFeeder>(audioSink, m_inbox);
    applyVolume();
}

SectionFeeder &clsMusic::feeder()
{
    if (!m_feeder)
        build(makeAudioSink(m_sinkDescription));
    return *m_feeder;
}

clsMusic::Slot clsMusic::load(const QString &path)
{
    Slot slot;
    slot.path = path;
    // No path gives an empty slot, which Play, Position and State treat as nothing loaded.
    if (path.isEmpty())
        return slot;
    if (!QFileInfo(path).isFile()) {
        slot.unplayable = true;
        return slot;
    }
    slot.loading = true;
    SectionFeeder &out = feeder();
    // Ids start at 1, so a sectionId of 0 can mean no section yet.
    slot.source = SectionSource::open(path, ++m_nextId, m_inbox, out.waker());
    out.watch(slot.source, SectionSource::Stage::Loaded);
    return slot;
}

void clsMusic::setFileName(const QString &path)
{
    // What plays goes on until the new file's section plays.
    m_current = load(path);
    m_state = Stopped;
}

double clsMusic::clamped(double seconds) const
{
    // NaN fails the comparison too, so it gives 0; 250 on a 200-second file gives 200.
    if (!(seconds >= 0.0)) // negative or not a number
        return 0.0;
    const double d = duration();
    return seconds > d ? d : seconds;
}

void clsMusic::Play()
{
    Slot &s = m_current;
    if (s.path.isEmpty() || s.unplayable)
        return;
    m_state = Playing;
    if (s.loading)
        return; // it starts once loaded
    // A file never started has no section yet, so it begins at 0.
    if (!s.start && s.sectionId == 0)
        s.start = 0.0;
    // Played to the end of the file: again from the start.
    if (!s.start && ((s.ended && !s.stop) || Position() >= duration()))
        s.start = 0.0;
    if (s.start) {
        startSection();
        return;
    }
    if (s.ended)
        return; // stopped at the section's end: nothing more to play
    // Paused or still waiting: the Positioned report will play it; a section already fed, or one
    // standing positioned, is played now.
    s.playWhenPositioned = true;
    const bool positioned = s.source && s.source->id() == s.sectionId
        && s.source->stage() == SectionSource::Stage::Positioned;
    if (s.fed || (positioned && !s.ended)) {
        feeder().play(section(s));
        s.fed = true;
    }
}

void clsMusic::Pause()
{
    if (m_current.path.isEmpty() || m_current.unplayable)
        return;
    m_state = Paused;
    // Cleared so that a Positioned report arriving later does not start the section.
    m_current.playWhenPositioned = false;
    if (m_feeder)
        m_feeder->pause();
}

void clsMusic::StopPlaying()
{
    m_state = Stopped;
    m_current.playWhenPositioned = false;
    if (m_feeder)
        m_feeder->stop();
}

double clsMusic::Position() const
{
    const Slot &s = m_current;
    if (s.path.isEmpty() || s.unplayable)
        return 0.0;
    // A pending start reads as the position, so setPosition(30) while paused shows 30 at once.
    if (s.start)
        return *s.start;
    if (s.sectionId == 0)
        return 0.0;
    if (s.fed) {
        // The feeder's heard position when it has one for this section; otherwise where the
        // section began.
        if (const std::optional<double> heard = m_feeder->position(s.sectionId))
            return *heard;
    }
    return s.sectionStart;
}

void clsMusic::setPosition(double seconds)
{
    Slot &s = m_current;
    if (s.path.isEmpty() || s.unplayable)
        return;
    // While loading, the length is unknown, so the start is clamped later in sourceLoaded instead.
    s.start = s.loading ? seconds : clamped(seconds);
    s.ended = false;
    if (!s.loading && m_state == Playing)
        startSection();
}

void clsMusic::setStopPosition(double seconds)
{
    Slot &s = m_current;
    if (s.path.isEmpty() || s.unplayable)
        return;
    if (s.loading) {
        s.stop = seconds; // the rule is applied once the length is known
        return;
    }
    // A stop outside the file is cleared: on a 180-second file, 200 or 0 means play to the end.
    if (seconds > 0.0 && seconds < duration())
        s.stop = seconds;
    else
        s.stop.reset();
    // A new stop for a section that plays: the section goes on from here.
    if (m_state == Playing && !s.start && s.sectionId != 0) {
        // A pending start would pick up the new stop anyway, so only a running section is
        // restarted.
        s.start = Position();
        startSection();
    }
}

int clsMusic::State() const
{
    if (m_current.path.isEmpty() || m_current.unplayable)
        return Stopped;
    return m_state;
}

double clsMusic::duration() const
{
    const Slot &s = m_current;
    if (s.loading || s.unplayable)
        return 0.0;
    // The source's exact length once it has opened; otherwise the length read at load, which
    // onExact updates.
    if (s.source && s.source->stage() != SectionSource::Stage::Opening) {
        const double exact = s.source->seconds();
        if (exact > 0.0)
            return exact;
    }
    return s.seconds;
}

void clsMusic::setVolume(int hundredthsOfDecibel)
{
    // Out-of-range values are held at the limits: 500 becomes 0 and −20000 becomes −10000.
    m_volume = qBound(-10000, hundredthsOfDecibel, 0);
    applyVolume();
}

TrackTags clsMusic::tags() const
{
    return m_current.source && !m_current.loading ? m_current.source->tags() : TrackTags();
}

void clsMusic::applyVolume()
{
    if (m_feeder)
        m_feeder->setAmplitude(amplitudeOfVolume(m_volume));
}

void clsMusic::prepareNext(const QString &path)
{
    // The feeder lets go of any section it follows before the slot behind that section is
    // replaced.
    if (m_feeder)
        m_feeder->dropFollowing();
    m_next = load(path);
}

Player::Prepared clsMusic::preparedStatus() const
{
    if (m_next.path.isEmpty())
        return Prepared::None;
    if (m_next.unplayable)
        return Prepared::Unplayable;
    return m_next.loading ? Prepared::Loading : Prepared::Loaded;
}

double clsMusic::preparedDuration() const
{
    return preparedStatus() == Prepared::Loaded ? m_next.seconds : 0.0;
}

void clsMusic::setPreparedSection(double start, double stop)
{
    Slot &n = m_next;
    if (preparedStatus() != Prepared::Loaded)
        return;
    // NaN or negative starts give 0 and starts past the end give the end: 250 on 200 seconds gives
    // 200.
    n.start = !(start >= 0.0) ? 0.0 : qMin(start, n.seconds);
    if (stop > 0.0 && stop < n.seconds)
        n.stop = stop;
    else
        n.stop.reset();
    // The start becomes the section's own at once, and the section takes the source's id so that
    // its Positioned report matches in onSourceReport.
    n.sectionStart = *n.start;
    n.start.reset();
    n.sectionId = n.source->id();
    n.playWhenPositioned = false;
    position(n);
}

bool clsMusic::playPrepared()
{
    if (preparedStatus() != Prepared::Loaded)
        return false;
    m_current = std::move(m_next);
    // The moved-from slot still holds its optionals and flags, so it is reset.
    m_next = Slot();
    Slot &s = m_current;
    m_state = Playing;
    s.playWhenPositioned = true;
    // No section was set for it, so it starts from 0 through startSection.
    if (s.sectionId == 0) {
        startSection();
        return true;
    }
    // Already following (or even playing, past the seam): the feeder knows
    // the section and only makes sure it plays.
    const bool positioned = s.source && s.source->stage() == SectionSource::Stage::Positioned;
    if (s.fed || positioned) {
        feeder().play(section(s));
        s.fed = true;
    }
    if (s.source)
        m_lastStartDirect = s.source->usedFramePositions();
    return true;
}

void clsMusic::dropPrepared()
{
    if (m_feeder)
        m_feeder->dropFollowing();
    m_next = Slot();
}

void clsMusic::abandonSection()
{
    if (m_feeder)
        m_feeder->abandon();
    m_next = Slot();
    Slot &s = m_current;
    // Dropping the source makes its later reports match no slot; ended is then what hasEnded
    // reports.
    s.source.reset();
    s.fed = false;
    s.playWhenPositioned = false;
    s.ended = true;
}

void clsMusic::startSection()
{
    Slot &s = m_current;
    // The pending start is used up here; with none, the section starts at 0.
    s.sectionStart = s.start.value_or(0.0);
    s.start.reset();
    s.ended = false;
    s.fed = false;
    s.playWhenPositioned = m_state == Playing;
    // Each source serves one section: a file played again, or moved in while
    // it plays, is opened anew (it is in the page cache by then).
    if (!s.source || s.source->stage() != SectionSource::Stage::Loaded) {
        SectionFeeder &out = feeder();
        s.source = SectionSource::open(s.path, ++m_nextId, m_inbox, out.waker());
        out.watch(s.source, SectionSource::Stage::Loaded);
        // The id is set now, before the Loaded report; that report then calls position because the
        // slot is no longer loading.
        s.sectionId = s.source->id();
        return; // positioned once loaded
    }
    s.sectionId = s.source->id();
    position(s);
}

void clsMusic::position(Slot &slot)
{
    // A stop of 0 stands for no stop.
    slot.source->position(slot.sectionStart, slot.stop.value_or(0.0));
    feeder().watch(slot.source, SectionSource::Stage::Positioned);
}

SectionFeeder::Section clsMusic::section(const Slot &slot) const
{
    SectionFeeder::Section s;
    s.source = slot.source;
    s.id = slot.sectionId;
    s.start = slot.sectionStart;
    s.stop = slot.stop.value_or(0.0);
    s.fileSeconds = slot.seconds;
    return s;
}

void clsMusic::sourceLoaded(Slot &slot)
{
    slot.loading = false;
    slot.streams = slot.source->streams();
    slot.seconds = slot.source->seconds();
    // Pending values wait for the length: on a 300-second file, a start of 400 becomes 300 and a
    // stop of 400 is dropped.
    if (slot.start)
        slot.start = !(*slot.start >= 0.0) ? 0.0 : qMin(*slot.start, slot.seconds);
    if (slot.stop && !(*slot.stop > 0.0 && *slot.stop < slot.seconds))
        slot.stop.reset();
}

int clsMusic::onBusMessageThunk(GstBus *, GstMessage *message, void *self)
{
    static_cast<clsMusic *>(self)->onBusMessage(message);
    // Returning TRUE keeps the watch in place.
    return TRUE;
}

bool clsMusic::onBusMessage(GstMessage *message)
{
    // Only application messages carry reports; other messages, and those without an id, are left
    // alone.
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION)
        return false;
    const GstStructure *s = gst_message_get_structure(message);
    guint64 id = 0;
    if (!s || !gst_structure_get_uint64(s, "id", &id))
        return false;
    if (gst_structure_has_name(s, SectionSource::ReportName)) {
        int stage = 0;
        gst_structure_get_int(s, "stage", &stage);
        onSourceReport(id, stage);
    } else if (gst_structure_has_name(s, SectionFeeder::ReportName)) {
        onSectionEnded(id);
    } else if (gst_structure_has_name(s, SectionSource::ExactName)) {
        onExact(id);
    }
    return true;
}

void clsMusic::onSourceReport(quint64 id, int stage)
{
    // Matched by the source's id, checking the current slot first.
    const bool current = m_current.source && m_current.source->id() == id;
    const bool next = !current && m_next.source && m_next.source->id() == id;
    if (!current && !next)
        return; // a source given up since
    Slot &slot = current ? m_current : m_next;
    switch (SectionSource::Stage(stage)) {
    case SectionSource::Stage::Loaded:
        if (slot.loading) {
            sourceLoaded(slot);
            // Only a current file in the Playing state starts a section now; paused, stopped or
            // prepared ones wait.
            if (current && m_state == Playing)
                startSection();
            call(current ? m_events.loaded : m_events.prepared);
        } else {
            position(slot); // opened anew for another section
        }
        return;
    case SectionSource::Stage::Positioned:
        // Only the section this slot handed out counts.
        if (slot.sectionId != id)
            return;
        if (current) {
            // The current section plays if asked to and not yet fed; a prepared one is handed to
            // the feeder to follow it.
            m_lastStartDirect = slot.source->usedFramePositions();
            if (slot.playWhenPositioned && !slot.fed) {
                feeder().play(section(slot));
                slot.fed = true;
            }
        } else {
            feeder().follow(section(slot));
            slot.fed = true;
        }
        return;
    case SectionSource::Stage::Failed:
        if (slot.loading) {
            slot.loading = false;
            slot.unplayable = true;
            // The streams found are kept, but audio is marked absent.
            slot.streams = slot.source->streams();
            slot.streams.audio = false;
            slot.source.reset();
            call(current ? m_events.loaded : m_events.prepared);
        } else if (current) {
            // Loaded once, yet the section cannot start: it ends at once.
            slot.source.reset();
            slot.ended = true;
            call(m_events.ended);
        } else {
            // A prepared file that fails after loading reads as Unplayable to preparedStatus.
            slot.unplayable = true;
            slot.source.reset();
            call(m_events.prepared);
        }
        return;
    default:
        return;
    }
}

double clsMusic::placementCorrection() const
{
    const Slot &s = m_current;
    // Only while the source is the one of the section that plays and has finished loading.
    return s.source && s.source->id() == s.sectionId && !s.loading ? s.source->startCorrection() : 0.0;
}

void clsMusic::onExact(quint64 id)
{
    // Both slots take the exact length, but only the current one's triggers the exact handler.
    for (Slot *slot : {&m_current, &m_next})
        if (slot->source && slot->source->id() == id && !slot->loading && !slot->unplayable)
            slot->seconds = slot->source->seconds();
    if (m_current.source && m_current.source->id() == id && m_onExact)
        m_onExact();
}

void clsMusic::onSectionEnded(quint64 id)
{
    // An end counts for the current section only once it has been fed; the next slot's end is
    // noted without an event.
    if (m_current.sectionId == id && m_current.fed) {
        m_current.ended = true;
        call(m_events.ended);
    } else if (m_next.sectionId == id) {
        m_next.ended = true;
    }
}
