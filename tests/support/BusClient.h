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
