#include "StatedLengthFormat.h"

#include "formats/AudioFileLength.h"

#include <cstring>
#include <gst/gst.h>

namespace {
// Opus wants 80 ms; two AAC frames are under 50 ms at 44.1 kHz.
constexpr double PrerollSeconds = 0.1;
}

std::unique_ptr<SourceFormat> StatedLengthFormat::forFile(const QString &path)
{
    const ExactLength length = AudioFileLength::probeFile(path);
    if (!length.known())
        return nullptr;
    return std::unique_ptr<SourceFormat>(new StatedLengthFormat(length));
}

void StatedLengthFormat::elementAdded(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory)
        return;
    const char *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (!klass || !std::strstr(klass, "Decoder"))
        return;
    // Any decoder whose sink takes Opus or AAC.
    GstCaps *lossy = gst_caps_from_string("audio/x-opus; audio/mpeg, mpegversion=(int){2,4}");
    for (const GList *t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
        const auto *pad = static_cast<const GstStaticPadTemplate *>(t->data);
        if (pad->direction != GST_PAD_SINK)
            continue;
        GstCaps *caps = gst_static_pad_template_get_caps(const_cast<GstStaticPadTemplate *>(pad));
        if (gst_caps_can_intersect(caps, lossy))
            m_preroll.store(PrerollSeconds);
        gst_caps_unref(caps);
    }
    gst_caps_unref(lossy);
}
