/*
 * Drives a D-Bus service from a test over its own named connection to a given bus address. Every
 * call goes through callAt, which waits for the reply in a local event loop so that signals
 * arriving on the connection, such as PropertiesChanged recorded by listen into changes, are
 * delivered meanwhile. The property helpers wrap org.freedesktop.DBus.Properties and turn
 * marshalled dictionaries into plain QVariantMaps. The free functions ping a peer, once through
 * the event loop and once blocking, so tests can compare the two orders of delivery.
 */
#include "support/BusClient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

// Qt returns the existing connection when the name is already in use; the name is kept so the
// destructor can drop it.
BusClient::BusClient(const QString &address, const QString &connectionName)
    : m_connection(QDBusConnection::connectToBus(address, connectionName))
    , m_name(connectionName)
{
}

BusClient::~BusClient()
{
    QDBusConnection::disconnectFromBus(m_name);
}

QDBusMessage BusClient::call(const QString &service, const QString &interface, const QString &method,
                             const QVariantList &args)
{
    return callAt(service, QLatin1String(Path), interface, method, args);
}

QDBusMessage BusClient::callAt(const QString &service, const QString &path, const QString &interface,
                               const QString &method, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // The call itself times out with an error reply after 10 s; the 15 s timer only guards the
    // loop. An already finished call skips the loop.
    QDBusPendingCall pending = m_connection.asyncCall(message, 10000);
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending.reply();
}

QVariantMap BusClient::toMap(const QVariant &v)
{
    QVariantMap map;
    // A dictionary can arrive still marshalled, as a QDBusArgument, or already as a map. Nested
    // values that are still marshalled maps are converted recursively; other marshalled values,
    // such as lists, stay as they are.
    if (v.metaType() == QMetaType::fromType<QDBusArgument>())
        v.value<QDBusArgument>() >> map;
    else
        map = v.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->metaType() == QMetaType::fromType<QDBusArgument>()
            && it->value<QDBusArgument>().currentType() == QDBusArgument::MapType)
            *it = toMap(*it);
    }
    return map;
}

QVariant BusClient::property(const QString &service, const QString &interface, const QString &name)
{
    const QDBusMessage reply =
        call(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    // An error and an empty reply both give an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    // Get wraps the value in a D-Bus variant, which is unwrapped here.
    const QVariant v = reply.arguments().first().value<QDBusVariant>().variant();
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()
        && v.value<QDBusArgument>().currentType() == QDBusArgument::MapType)
        return toMap(v);
    return v;
}

QVariantMap BusClient::allProperties(const QString &service, const QString &interface)
{
    const QDBusMessage reply =
        call(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {interface});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return toMap(reply.arguments().first());
}

QString BusClient::setProperty(const QString &service, const QString &interface, const QString &name,
                               const QVariant &value)
{
    const QDBusMessage reply = call(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                    {interface, name, QVariant::fromValue(QDBusVariant(value))});
    // An empty string means the Set succeeded.
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
}

bool BusClient::nameHasOwner(const QString &name)
{
    return m_connection.interface()->isServiceRegistered(name).value();
}

bool BusClient::listen(const QString &service)
{
    // Matches only signals from this service at Path; false when Qt could not add the match.
    return m_connection.connect(service, QLatin1String(Path), QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), this,
                                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
}

void BusClient::sync(const QString &service)
{
    // Answered by the service's own thread, after whatever it sent before;
    // a Peer.Ping would be answered by the bus library out of that order.
    property(service, QLatin1String(Player), QStringLiteral("CanPlay"));
}

void BusClient::onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    // The invalidated names are ignored.
    changes.append({interface, toMap(QVariant(changed))});
}

namespace {

QDBusMessage ping(const QString &peer)
{
    return QDBusMessage::createMethodCall(peer, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
                                          QStringLiteral("Ping"));
}

}

bool roundTrip(const QDBusConnection &from, const QString &peer)
{
    QDBusConnection connection(from);
    QDBusPendingCallWatcher watcher(connection.asyncCall(ping(peer), 10000));
    // The watcher hears of the answer through the event loop, after what
    // the connection read before it.
    QSignalSpy answered(&watcher, &QDBusPendingCallWatcher::finished);
    // True only when the answer arrives within 15 s and is not an error.
    return answered.wait(15000) && !watcher.isError();
}

bool blockingRoundTrip(const QDBusConnection &from, const QString &peer)
{
    QDBusConnection connection(from);
    // QDBus::Block waits without running the event loop, so signals read meanwhile are not
    // delivered before this returns, unlike roundTrip.
    return connection.call(ping(peer), QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}
