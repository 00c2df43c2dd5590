/*
 * Reads tags on a later turn of the event loop. ID3 is read first, and only when that gives
 * nothing is a GStreamer discoverer used, created once and run asynchronously. Each discovery is
 * matched back to the path asked for through m_pending, keyed by the file URI, and reported
 * through tagsRead, with empty tags when nothing was found.
 */
#include "TagReader.h"

#include "GstTags.h"
#include "Id3Tags.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gst/pbutils/pbutils.h>

namespace {

// A local file's tags come in milliseconds; one that hangs is given up.
constexpr GstClockTime DiscoverTimeout = 5 * GST_SECOND;

}

TagReader::TagReader(QObject *parent)
    : QObject(parent)
{
}

TagReader::~TagReader()
{
    if (m_discoverer) {
        gst_discoverer_stop(m_discoverer);
        // Disconnecting by this as data keeps a late 'discovered' signal from reaching a destroyed
        // reader.
        g_signal_handlers_disconnect_by_data(m_discoverer, this);
        g_object_unref(m_discoverer);
    }
}

void TagReader::read(const QString &path)
{
    // The player has just read the file's start, so this finds it in the
    // page cache; only the small text frames are read.
    QTimer::singleShot(0, this, [this, path] {
        const TrackTags id3 = Id3Tags::read(path);
        // Tags equal to an empty TrackTags mean ID3 gave nothing, so GStreamer is tried.
        if (id3 == TrackTags())
            discover(path);
        else
            emit tagsRead(path, id3);
    });
}

void TagReader::discover(const QString &path)
{
    // GStreamer is initialised lazily, on the first file that needs the discoverer.
    if (!gst_is_initialized())
        gst_init_check(nullptr, nullptr, nullptr);
    if (!m_discoverer) {
        m_discoverer = gst_discoverer_new(DiscoverTimeout, nullptr);
        if (!m_discoverer) {
            emit tagsRead(path, TrackTags());
            return;
        }
        g_signal_connect(m_discoverer, "discovered", G_CALLBACK(&TagReader::onDiscovered), this);
        gst_discoverer_start(m_discoverer);
    }
    gchar *uri = gst_filename_to_uri(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), nullptr);
    // A failed URI or a refused request is answered at once with empty tags.
    if (!uri || !gst_discoverer_discover_uri_async(m_discoverer, uri)) {
        g_free(uri);
        emit tagsRead(path, TrackTags());
        return;
    }
    m_pending.insert(QString::fromUtf8(uri), path);
    g_free(uri);
}

void TagReader::onDiscovered(GstDiscoverer *, GstDiscovererInfo *info, GError *, void *self)
{
    auto *me = static_cast<TagReader *>(self);
    const QString path = me->m_pending.take(QString::fromUtf8(gst_discoverer_info_get_uri(info)));
    // A URI not in m_pending is ignored.
    if (path.isEmpty())
        return;
    TrackTags tags;
    // A failed or timed-out discovery gives empty tags; otherwise the tags of every stream are
    // merged.
    if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        GList *streams = gst_discoverer_info_get_stream_list(info);
        for (GList *s = streams; s; s = s->next)
            GstTags::merge(tags, gst_discoverer_stream_info_get_tags(GST_DISCOVERER_STREAM_INFO(s->data)));
        gst_discoverer_stream_info_list_free(streams);
    }
    emit me->tagsRead(path, tags);
}
