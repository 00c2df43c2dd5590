/*
 * Serves the running copy's remote-control object. start exports the adaptor's object, then asks
 * for the application id as bus name, queueing when another copy owns it. Each method slot checks
 * through takeCall whether the host accepts commands and answers busy otherwise. It then hands the
 * work to runAfterReply instead of acting inside the call.
 */
#include "RemoteService.h"

#include "AfterReply.h"
#include "BusHost.h"
#include "names/ApplicationId.h"
#include "remoteadaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>

RemoteService::RemoteService(BusHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_connection(QString())
{
    // Lets Open's array-of-byte-arrays argument be marshalled as a QByteArrayList.
    qDBusRegisterMetaType<QByteArrayList>();
}

RemoteService::~RemoteService()
{
    // Only a successful start registered anything that needs taking back.
    if (!m_serving)
        return;
    m_connection.unregisterObject(objectPath());
    m_connection.unregisterService(busName());
}

QString RemoteService::busName()
{
    return QLatin1String(ApplicationId);
}

QString RemoteService::objectPath()
{
    // Dots become slashes: an id 'a.b.C' gives '/a/b/C'.
    return QLatin1Char('/') + busName().replace(QLatin1Char('.'), QLatin1Char('/'));
}

QString RemoteService::interfaceName()
{
    // Spelled once, in the interface's XML.
    const QMetaObject &adaptor = RemoteAdaptor::staticMetaObject;
    return QLatin1String(adaptor.classInfo(adaptor.indexOfClassInfo("D-Bus Interface")).value());
}

QString RemoteService::busyError()
{
    return busName() + QStringLiteral(".Error.Busy");
}

bool RemoteService::start(const QDBusConnection &connection)
{
    if (m_serving || !connection.isConnected())
        return false;
    m_connection = connection;
    new RemoteAdaptor(this);
    // The object is exported before the name is asked for, so calls that arrive once the name is
    // owned find it.
    if (!m_connection.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors))
        return false;
    QDBusConnectionInterface *bus = m_connection.interface();
    // With QueueService, a name already owned still gives a valid reply: this copy waits in line
    // and start returns true.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus->registerService(busName(), QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        m_connection.unregisterObject(objectPath());
        return false;
    }
    m_serving = true;
    return true;
}

bool RemoteService::takeCall()
{
    if (m_host.acceptsCommands())
        return true;
    // RunningCopy maps this error name to its Busy outcome.
    sendErrorReply(busyError(), QStringLiteral("A message or a dialog is open in the running copy."));
    return false;
}

void RemoteService::give(Command command)
{
    if (takeCall())
        runAfterReply(this, m_host, [this, command] { m_host.give(command); });
}

void RemoteService::StartStop()
{
    give(Command::StartStop);
}

void RemoteService::PauseResume()
{
    give(Command::PauseResume);
}

void RemoteService::Previous()
{
    give(Command::Previous);
}

void RemoteService::Next()
{
    give(Command::Next);
}

void RemoteService::Trash()
{
    give(Command::Trash);
}

void RemoteService::Keep()
{
    give(Command::Keep);
}

void RemoteService::Restore()
{
    give(Command::Restore);
}

void RemoteService::Open(const QByteArrayList &arguments, const QByteArray &workingFolder,
                         const QVariantMap &platformData)
{
    const QString token = platformData.value(QLatin1String(ActivationTokenKey)).toString();
    if (!takeCall()) {
        // The user sees the box that holds the paths back.
        m_host.raise(token);
        return;
    }
    // The arguments and the token are copied into the lambda because it runs after this slot has
    // returned.
    runAfterReply(this, m_host, [this, arguments, workingFolder, token] {
        m_host.raise(token);
        m_host.openPaths(arguments, workingFolder);
    });
}
