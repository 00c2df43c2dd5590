#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QVariantMap>

// A client of its own on a bus: calls and reads properties while the event
// loop runs (so a service in the same process can answer), and records the
// PropertiesChanged signals of the player object.
class BusClient : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *Path = "/org/mpris/MediaPlayer2";
    static constexpr const char *Root = "org.mpris.MediaPlayer2";
    static constexpr const char *Player = "org.mpris.MediaPlayer2.Player";

    BusClient(const QString &address, const QString &connectionName);
    ~BusClient() override;

    bool isConnected() const { return m_connection.isConnected(); }
    QDBusConnection &connection() { return m_connection; }

    QDBusMessage call(const QString &service, const QString &interface, const QString &method,
                      const QVariantList &args = {});
    // The same, on another object than the media player's.
    QDBusMessage callAt(const QString &service, const QString &path, const QString &interface, const QString &method,
                        const QVariantList &args = {});
    // Maps (a{sv}) come back as QVariantMap, at every depth.
    QVariant property(const QString &service, const QString &interface, const QString &name);
    QVariantMap allProperties(const QString &service, const QString &interface);
    // The error name, empty on success.
    QString setProperty(const QString &service, const QString &interface, const QString &name, const QVariant &value);
    bool nameHasOwner(const QString &name);

    struct Change
    {
        QString interface;
        QVariantMap changed;
    };
    QList<Change> changes;
    bool listen(const QString &service);
    // A round trip to the service: every signal it sent before is here after.
    void sync(const QString &service);

    static QVariantMap toMap(const QVariant &v);

private slots:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    QDBusConnection m_connection;
    QString m_name;
};

// A round trip from a connection to a peer on the bus (the bus library
// answers a Peer.Ping itself): what the peer had sent that connection before
// the ping reached it has been read by then, and handed on in order. With
// the event loop running meanwhile, its receivers on this thread have had it
// too when this returns true.
bool roundTrip(const QDBusConnection &from, const QString &peer);
// The same without running the event loop: what was read waits in it.
bool blockingRoundTrip(const QDBusConnection &from, const QString &peer);
