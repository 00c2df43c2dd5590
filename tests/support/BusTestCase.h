#pragma once

#include "support/BusClient.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QObject>
#include <memory>

// A test case on a session bus of its own, started once for all its
// functions. Each copy a function serves is numbered, and its connections are
// named after that number, so no copy meets a connection the one before left.
class BusTestCase : public QObject
{
    Q_OBJECT

protected:
    QString busAddress() const { return m_bus ? m_bus->address() : QString(); }
    int nextCopy() { return ++m_copies; }
    QDBusConnection connectAs(const QString &name) const { return QDBusConnection::connectToBus(busAddress(), name); }
    // The client of the numbered copy.
    std::unique_ptr<BusClient> clientOf(int copy) const
    {
        return std::make_unique<BusClient>(busAddress(), QStringLiteral("client%1").arg(copy));
    }

private slots:
    void initTestCase();

private:
    std::unique_ptr<PrivateBus> m_bus;
    int m_copies = 0;
};
