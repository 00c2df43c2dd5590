#pragma once

#include "tags/TrackTags.h"

typedef struct _GstTagList GstTagList;

// Title, artists and album from GStreamer's tags, which its readers take
// from every format's own tags (Vorbis comments, MP4 atoms, APE, RIFF INFO).
namespace GstTags {
// Adds to tags what it does not hold yet.
void merge(TrackTags &tags, const GstTagList *list);
}
