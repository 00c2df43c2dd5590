#pragma once

#include "MprisHost.h"
#include "TrackMetadata.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QVariantMap>

class TagReader;
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// The program as a media player on the session bus: takes the well-known
// name, serves /org/mpris/MediaPlayer2 and tells listeners what changes.
// Panel widgets, the sound menu and the media keys steer it through here.
class MprisService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *BusName = "org.mpris.MediaPlayer2.tessaloop";
    static constexpr const char *ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *RootInterface = "org.mpris.MediaPlayer2";
    static constexpr const char *PlayerInterface = "org.mpris.MediaPlayer2.Player";

    explicit MprisService(MprisHost &host, QObject *parent = nullptr);
    ~MprisService() override;

    // Takes BusName, or BusName.instance<pid> when a running copy holds it,
    // and serves the object. False, and nothing served, without a bus.
    bool start(const QDBusConnection &connection);
    // The name taken; empty when not started.
    QString busName() const { return m_busName; }

    // Sends PropertiesChanged for whatever of the status, the track and the
    // volume differs from what listeners were last told, once control is
    // back in the event loop: a command that changes several sends one
    // signal. Cheap; the window calls it wherever these can change.
    void refresh();
    // A section started: a new track for listeners, its tags read anew.
    void sectionStarted();

    // For the adaptors.
    MprisHost &host() { return m_host; }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;

    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void raise();
    void quit();

private:
    void tagsRead(const QString &path, const TrackTags &tags);
    void sendChanges();

    MprisHost &m_host;
    QDBusConnection m_connection;
    QString m_busName;
    MprisRootAdaptor *m_root = nullptr;
    MprisPlayerAdaptor *m_player = nullptr;
    TagReader *m_tags = nullptr;

    quint64 m_section = 0;
    TrackTags m_currentTags;
    // A small cache, so files that come back are not read again.
    QHash<QString, TrackTags> m_tagCache;
    // Counts every change of the track map, so refresh compares one number.
    quint64 m_metadataVersion = 0;

    // What listeners were last told.
    QString m_sentStatus;
    quint64 m_sentMetadataVersion = 0;
    int m_sentVolume = -1;
    bool m_sendQueued = false;
};
