/*
 * Copies title, album and artists from a GStreamer tag list into a TrackTags, filling only fields
 * that are still empty, so across several merges the first list holding a field wins.
 */
#include "GstTags.h"

#include <gst/gst.h>

namespace GstTags {

namespace {

QString firstString(const GstTagList *list, const char *tag)
{
    gchar *value = nullptr;
    // The returned string is a copy owned here, freed once converted.
    if (!gst_tag_list_get_string_index(list, tag, 0, &value) || !value)
        return QString();
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

}

void merge(TrackTags &tags, const GstTagList *list)
{
    if (!list)
        return;
    if (tags.title.isEmpty())
        tags.title = firstString(list, GST_TAG_TITLE);
    if (tags.album.isEmpty())
        tags.album = firstString(list, GST_TAG_ALBUM);
    if (tags.artists.isEmpty()) {
        const guint n = gst_tag_list_get_tag_size(list, GST_TAG_ARTIST);
        for (guint i = 0; i < n; ++i) {
            gchar *value = nullptr;
            if (gst_tag_list_get_string_index(list, GST_TAG_ARTIST, i, &value) && value)
                tags.artists.append(QString::fromUtf8(value));
            // Each artist value is appended in tag-list order; g_free accepts the null left by a
            // failed read.
            g_free(value);
        }
    }
}

}
