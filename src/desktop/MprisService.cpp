/*
 * Serves the MPRIS interfaces on the session bus, reading every value live from the BusHost.
 * start() claims the bus name and object path, and until it succeeds nothing is sent. Transport
 * commands and OpenUri are answered first and carried out on a later event-loop turn through
 * runAfterReply, only while the host accepts commands. Every change goes through refresh(), which
 * queues one sendChanges() per turn. That call compares status, metadata version and volume with
 * what was last sent and emits a single PropertiesChanged.
 */
#include "MprisService.h"

#include "AfterReply.h"
#include "CommandLinePaths.h"
#include "files/OffThreadLook.h"
#include "mprisplayeradaptor.h"
#include "mprisrootadaptor.h"
#include "names/ApplicationId.h"
#include "names/ProductName.h"
#include "drop/DropEntry.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <unistd.h>

namespace {

// Stopped, and any value outside the three named ones, falls through to "Stopped".
QString statusText(RunState state)
{
    switch (state) {
    case RunState::Playing:
        return QStringLiteral("Playing");
    case RunState::Paused:
        return QStringLiteral("Paused");
    case RunState::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

}

MprisService::MprisService(BusHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_connection(QString())
{
}

MprisService::~MprisService()
{
    // Only a service that start() registered has anything to unregister.
    if (m_busName.isEmpty())
        return;
    m_connection.unregisterObject(QLatin1String(ObjectPath));
    m_connection.unregisterService(m_busName);
}

bool MprisService::start(const QDBusConnection &connection)
{
    // Works once: a second call, or a bus that is not connected, returns false with nothing
    // changed.
    if (!m_busName.isEmpty() || !connection.isConnected())
        return false;
    m_connection = connection;

    QString name = QLatin1String(BusName);
    if (!m_connection.registerService(name)) {
        // When another copy holds the name, a per-process name is tried, such as the base name
        // plus ".instance4242" for process 4242.
        name += QStringLiteral(".instance%1").arg(::getpid());
        if (!m_connection.registerService(name))
            return false;
    }

    // The adaptors are children of this object, so ExportAdaptors exposes both. On failure they
    // are deleted and the name is given back.
    auto *root = new MprisRootAdaptor(this);
    auto *player = new MprisPlayerAdaptor(this);
    if (!m_connection.registerObject(QLatin1String(ObjectPath), this, QDBusConnection::ExportAdaptors)) {
        m_connection.unregisterService(name);
        delete root;
        delete player;
        return false;
    }
    // Set only after every step succeeds. refresh() and the destructor take a non-empty name as
    // proof of a live service.
    m_busName = name;


    // Listeners read the first state themselves; only changes are sent.
    m_sentStatus = playbackStatus();
    m_sentMetadataVersion = m_metadataVersion;
    m_sentVolume = m_host.volumeLevel();
    return true;
}

QString MprisService::identity() const
{
    return QLatin1String(ProductName);
}

QString MprisService::desktopEntry() const
{
    return QLatin1String(ApplicationId);
}

QString MprisService::playbackStatus() const
{
    return statusText(m_host.state());
}

QVariantMap MprisService::metadata() const
{
    return TrackMetadata::build(m_host.currentFile(), m_section, m_host.duration(), m_currentTags);
}

double MprisService::volume() const
{
    return m_host.volumeLevel() / 100.0;
}

void MprisService::setVolume(double volume)
{
    // NaN is ignored and other values are clamped: 1.7 sets 100, and 0.456 rounds to 46.
    if (!m_host.acceptsCommands() || std::isnan(volume))
        return;
    const int level = static_cast<int>(std::lround(qBound(0.0, volume, 1.0) * 100.0));
    m_host.setVolumeLevel(level);
    refresh();
}

qlonglong MprisService::position() const
{
    const double seconds = m_host.position();
    // In microseconds: 2.5 seconds reads as 2500000, and a negative or non-finite time reads as 0.
    if (!std::isfinite(seconds) || seconds < 0.0)
        return 0;
    return std::llround(seconds * 1e6);
}

void MprisService::Play()
{
    later(Command::Play);
}

void MprisService::Pause()
{
    later(Command::Pause);
}

void MprisService::PlayPause()
{
    later(Command::PlayPause);
}

void MprisService::Stop()
{
    later(Command::Stop);
}

void MprisService::Next()
{
    later(Command::Next);
}

void MprisService::Previous()
{
    later(Command::Previous);
}

void MprisService::Seek(qlonglong)
{
}

void MprisService::SetPosition(const QDBusObjectPath &, qlonglong)
{
}

void MprisService::Raise()
{
    // Changes nothing, and shows the user the box that holds the calls back.
    m_host.raise(QString());
}

void MprisService::Quit()
{
    // The shutdown ends the process at once, and QtDBus sends the reply from
    // its own thread later; a round trip to the bus daemon comes back only
    // after what went before it, the reply included, is on the wire. A box
    // that is open is not waited on: the host then ends as a logout does.
    QTimer::singleShot(0, this, [this] {
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        // Blocks for at most a second; the host quits whether or not the ping succeeds.
        m_connection.call(ping, QDBus::Block, 1000);
        m_host.quit();
    });
}

void MprisService::OpenUri(const QString &uri)
{
    const QUrl url(uri);
    // Only the file scheme is taken, in any letter case, and this error reply goes out at once.
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Only file:// URIs can be opened: %1").arg(uri));
        return;
    }
    const QByteArray local = CommandLinePaths::localPath(uri.toUtf8());
    // A URL that names no local path, or names a relative one, is rejected.
    if (local.isEmpty() || !local.startsWith('/')) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Not a local file: %1").arg(uri));
        return;
    }
    if (!CommandLinePaths::isUtf8(local)) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("The name is not valid UTF-8, which the lists cannot hold: %1").arg(uri));
        return;
    }
    const QString path = QString::fromUtf8(local);
    // A share that hangs must not hang the window: the look is made off its
    // thread and the call answered when it comes back.
    setDelayedReply(true);
    const QDBusMessage call = message();
    lookOffThread<DropKind>(
        this, FileLookBoundMs, [path] { return DropKindOf(path); },
        [this, call, bus = connection(), path](std::optional<DropKind> kind) mutable {
            // An empty result is answered as a timeout error.
            if (!kind) {
                bus.send(call.createErrorReply(QDBusError::Timeout, QStringLiteral("The file does not answer: %1").arg(path)));
                return;
            }
            if (*kind == DropKind::Unreadable) {
                bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"),
                                               QStringLiteral("No such file: %1").arg(path)));
                return;
            }
            if (*kind == DropKind::Other) {
                bus.send(call.createErrorReply(QDBusError::InvalidArgs,
                                               QStringLiteral("Not a file or folder to play: %1").arg(path)));
                return;
            }
            // Success is replied before anything opens. A host busy with a box drops the open
            // here, and runAfterReply checks again on its own turn.
            bus.send(call.createReply());
            if (!m_host.acceptsCommands())
                return;
            runAfterReply(this, m_host, [this, path] {
                m_host.openAndPlay(path);
                refresh();
            });
        });
}

void MprisService::later(Command command)
{
    // A busy host drops the command here, and the caller still gets an ordinary reply.
    if (!m_host.acceptsCommands())
        return;
    runAfterReply(this, m_host, [this, command] {
        m_host.give(command);
        refresh();
    });
}

void MprisService::sectionStarted()
{
    // The section count goes into the metadata, and the version marks it for sending. The tags are
    // kept so metadata() uses the ones read at this moment.
    ++m_section;
    ++m_metadataVersion;
    // The tags came with the file's load, from the pipeline that plays it.
    m_currentTags = m_host.tags();
    refresh();
    // Carries the new position in microseconds so listeners reset their progress.
    emit Seeked(position());
}

void MprisService::sectionCorrected()
{
    ++m_metadataVersion;
    refresh();
    emit Seeked(position());
}

void MprisService::refresh()
{
    // Before start() there is no one to tell. While a send is queued, later changes go out with
    // it.
    if (m_busName.isEmpty() || m_sendQueued)
        return;
    m_sendQueued = true;
    QMetaObject::invokeMethod(this, &MprisService::sendChanges, Qt::QueuedConnection);
}

void MprisService::sendChanges()
{
    m_sendQueued = false;
    QVariantMap changed;
    const QString status = playbackStatus();
    // Each property is sent only when it differs from what was last sent, so a volume moved from
    // 40 to 60 and back within one turn sends nothing.
    if (status != m_sentStatus) {
        m_sentStatus = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    if (m_metadataVersion != m_sentMetadataVersion) {
        m_sentMetadataVersion = m_metadataVersion;
        changed.insert(QStringLiteral("Metadata"), metadata());
    }
    const int level = m_host.volumeLevel();
    if (level != m_sentVolume) {
        m_sentVolume = level;
        changed.insert(QStringLiteral("Volume"), level / 100.0);
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(ObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // PropertiesChanged takes the interface name, the changed values and an empty list of
    // invalidated properties.
    signal << QLatin1String(PlayerInterface) << changed << QStringList();
    m_connection.send(signal);
}
