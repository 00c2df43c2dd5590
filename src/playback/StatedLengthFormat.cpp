/*
 * Gives formats with a stated length their exact length, a preroll for Opus and AAC decoders, and
 * a direct seek for FLAC and WavPack. forFile probes the length and the frame layout once.
 * elementAdded, on streaming threads, keeps the named parser and notes a lossy decoder.
 * prepareSeek later finds the frame holding the start and adds it to that parser's index, under
 * the mutex it shares with elementAdded.
 */
#include "StatedLengthFormat.h"

#include "formats/AudioFileLength.h"
#include "formats/FlacFrames.h"
#include "formats/WavPackBlocks.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <gst/base/gstbaseparse.h>
#include <gst/gst.h>

namespace {
// Opus wants 80 ms; two AAC frames are under 50 ms at 44.1 kHz.
constexpr double PrerollSeconds = 0.1;
}

std::unique_ptr<SourceFormat> StatedLengthFormat::forFile(const QString &path)
{
    const ExactLength length = AudioFileLength::probeFile(path);
    // Without a known length the file gets no support at all.
    if (!length.known())
        return nullptr;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (std::shared_ptr<const FlacFrames> flac = FlacFrames::probe(file)) {
            // The finder reopens the file at each call, since it runs later on the source's thread
            // after this QFile is closed; a failed open yields a default FramePlace.
            const FrameFinder finder = [path, flac](qint64 sample) {
                QFile f(path);
                return f.open(QIODevice::ReadOnly) ? flac->frameHolding(f, sample) : FramePlace();
            };
            // The name picks which element elementAdded keeps as the parser.
            return std::unique_ptr<SourceFormat>(new StatedLengthFormat(length, finder, "flacparse"));
        }
        if (std::shared_ptr<const WavPackBlocks> wavPack = WavPackBlocks::probe(file)) {
            const FrameFinder finder = [path, wavPack](qint64 sample) {
                QFile f(path);
                return f.open(QIODevice::ReadOnly) ? wavPack->blockHolding(f, sample) : FramePlace();
            };
            return std::unique_ptr<SourceFormat>(new StatedLengthFormat(length, finder, "wavpackparse"));
        }
    }
    // No finder and no parser name, so prepareSeek always returns false and the seek is left to
    // GStreamer.
    return std::unique_ptr<SourceFormat>(new StatedLengthFormat(length, FrameFinder(), nullptr));
}

StatedLengthFormat::~StatedLengthFormat()
{
    // Releases the reference elementAdded took.
    if (m_parser)
        gst_object_unref(m_parser);
}

void StatedLengthFormat::elementAdded(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory)
        return;
    // Only a GstBaseParse of the named factory is kept; a later match replaces the earlier one and
    // drops its reference.
    if (m_parserName && std::strcmp(GST_OBJECT_NAME(factory), m_parserName) == 0 && GST_IS_BASE_PARSE(element)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_parser)
            gst_object_unref(m_parser);
        m_parser = GST_ELEMENT(gst_object_ref(element));
        return;
    }
    const char *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    // decodebin calls itself a decoder too, and takes anything.
    if (!klass || !std::strstr(klass, "Decoder") || GST_IS_BIN(element))
        return;
    // Any decoder whose sink takes Opus or AAC.
    GstCaps *lossy = gst_caps_from_string("audio/x-opus; audio/mpeg, mpegversion=(int){2,4}");
    for (const GList *t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
        const auto *pad = static_cast<const GstStaticPadTemplate *>(t->data);
        if (pad->direction != GST_PAD_SINK)
            continue;
        GstCaps *caps = gst_static_pad_template_get_caps(const_cast<GstStaticPadTemplate *>(pad));
        // Intersection rather than equality, so a sink that takes wider caps counts too; any match
        // turns the preroll on.
        if (gst_caps_can_intersect(caps, lossy))
            m_preroll.store(PrerollSeconds);
        gst_caps_unref(caps);
    }
    gst_caps_unref(lossy);
}

bool StatedLengthFormat::prepareSeek(double start)
{
    // A start of 0 (or NaN, which fails the comparison) needs no help.
    if (!m_finder || !(start > 0.0))
        return false;
    // Start 12.5 s at 44100 Hz gives target 551250.
    const qint64 target = std::llround(start * m_length.sampleRate);
    const FramePlace place = m_finder(target);
    if (!place.found() || place.sample <= 0)
        return false; // the parser is there at once
    std::lock_guard<std::mutex> lock(m_mutex);
    // No parser made yet: the accurate seek proceeds without the entry.
    if (!m_parser)
        return false;
    // The parser stamps each frame from the sample number in its header, so
    // the entry's time is the frame's exact start.
    const GstClockTime time =
        gst_util_uint64_scale(guint64(place.sample), GST_SECOND, guint64(m_length.sampleRate));
    // A frame starting at sample 548864 at 44100 Hz gets 12.4459 s, entered as a forced key entry
    // at the frame's byte offset.
    return gst_base_parse_add_index_entry(GST_BASE_PARSE(m_parser), guint64(place.offset), time, TRUE, TRUE);
}
