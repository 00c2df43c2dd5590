#pragma once

#include "MprisHost.h"
#include "TrackMetadata.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QVariantMap>

class TagReader;
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// The program as a media player on the session bus: takes the well-known
// name, serves /org/mpris/MediaPlayer2 and tells listeners what changes.
// Panel widgets, the sound menu and the media keys steer it through here.
// A call is answered before its command runs, so no caller waits for a box
// the command opens.
class MprisService : public QObject, protected QDBusContext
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
    // A file:// URI joins the file list as a drop does and plays; any other
    // is refused with an error reply.
    void openUri(const QString &uri);

private:
    // Runs a transport command once the call's reply is on its way; calls
    // are dropped while a box or a dialog is open, as a hot key is.
    template<class Command> void later(Command command);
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
