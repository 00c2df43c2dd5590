#pragma once

#include "BusHost.h"
#include "TrackMetadata.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The program as a media player on the session bus: takes the well-known
// name, serves /org/mpris/MediaPlayer2 and tells listeners what changes.
// Panel widgets, the sound menu and the media keys steer it through here.
// The two interfaces' adaptors are generated from their XML and read the
// properties and call the methods below by name. A call is answered before
// its command runs, so no caller waits for a box the command opens.
class MprisService : public QObject, protected QDBusContext
{
    Q_OBJECT
    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
    // org.mpris.MediaPlayer2.Player
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)

public:
    static constexpr const char *BusName = "org.mpris.MediaPlayer2.tessaloop";
    static constexpr const char *ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *PlayerInterface = "org.mpris.MediaPlayer2.Player";

    explicit MprisService(BusHost &host, QObject *parent = nullptr);
    ~MprisService() override;

    // Takes BusName, or BusName.instance<pid> when a running copy holds it,
    // and serves the object. False, and nothing served, without a bus.
    bool start(const QDBusConnection &connection);
    // The name taken; empty when not started.
    QString busName() const { return m_busName; }

    // Sends PropertiesChanged for whatever of the status, the track and the
    // volume differs from what listeners were last told, once control is
    // back in the event loop: a command that changes several sends one
    // signal. Cheap; call it wherever these can change.
    void refresh();
    // A section started: a new track for listeners, its tags read anew.
    void sectionStarted();
    // The section's place in its file or the file's length became exact:
    // the same track, its length and position told anew.
    void sectionCorrected();

signals:
    void Seeked(qlonglong Position);

public slots:
    // The methods of both interfaces, by their bus names; the generated
    // adaptors call them.
    void Raise();
    void Quit();
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // Sections start where chance puts them; the player does not seek.
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    // A file:// URI joins the file list as a drop does and plays; any other
    // is refused with an error reply.
    void OpenUri(const QString &Uri);

private:
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const { return m_host.musicRule().mimeTypes(); }
    QString playbackStatus() const;
    double rate() const { return 1.0; }
    // Sections play at their own speed only.
    void setRate(double) { }
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;

    // Gives the command once the call's reply is on its way; calls are
    // dropped while a box or a dialog is open, as a hot key is.
    void later(Command command);
    void sendChanges();

    BusHost &m_host;
    QDBusConnection m_connection;
    QString m_busName;

    quint64 m_section = 0;
    TrackTags m_currentTags;
    // Counts every change of the track map, so refresh compares one number.
    quint64 m_metadataVersion = 0;

    // What listeners were last told.
    QString m_sentStatus;
    quint64 m_sentMetadataVersion = 0;
    int m_sentVolume = -1;
    bool m_sendQueued = false;
};
