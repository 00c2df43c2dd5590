#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include "BusHost.h"


// The running copy on the session bus under the program's own id: takes the
// commands a later start hands over (tessaloop --next, tessaloop PATH ...).
// A second copy started bare waits in line for the name and takes it when
// the first one ends.
class RemoteService : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    explicit RemoteService(BusHost &host, QObject *parent = nullptr);
    ~RemoteService() override;

    // The bus name (the application id), its object and the error a busy
    // copy answers with.
    static QString busName();
    static QString objectPath();
    static QString interfaceName();
    static QString busyError();
    // The key of Open's platform data that carries an activation token.
    static constexpr const char *ActivationTokenKey = "activation-token";

    // Serves the object and asks for the name, or a place in line for it.
    // False, and nothing served, without a bus.
    bool start(const QDBusConnection &connection);

public slots:
    // Called by the adaptor, one per method of the interface.
    void StartStop();
    void PauseResume();
    void Previous();
    void Next();
    void Trash();
    void Keep();
    void Restore();
    void Open(const QByteArrayList &arguments, const QByteArray &workingFolder, const QVariantMap &platformData);

private:
    // False, with the busy error as the reply, while a box or dialog is open.
    bool takeCall();
    void give(Command command);

    BusHost &m_host;
    QDBusConnection m_connection;
    bool m_serving = false;
};
