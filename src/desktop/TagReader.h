#pragma once

#include "TrackMetadata.h"

#include <QHash>
#include <QObject>

typedef struct _GstDiscoverer GstDiscoverer;
typedef struct _GstDiscovererInfo GstDiscovererInfo;
typedef struct _GError GError;

// Reads a file's title, artist and album once control is back in the event
// loop, so a section start never waits for it: an MP3's ID3 tags directly,
// any other file's tags through GStreamer, whose discoverer works in its
// own threads and answers in the event loop.
class TagReader : public QObject
{
    Q_OBJECT

public:
    explicit TagReader(QObject *parent = nullptr);
    ~TagReader() override;

    // tagsRead follows, with empty tags when the file has none or cannot be read.
    void read(const QString &path);

signals:
    void tagsRead(const QString &path, const TrackTags &tags);

private:
    void discover(const QString &path);
    static void onDiscovered(GstDiscoverer *discoverer, GstDiscovererInfo *info, GError *error, void *self);

    GstDiscoverer *m_discoverer = nullptr;
    // The path asked for each URI under discovery.
    QHash<QString, QString> m_pending;
};
