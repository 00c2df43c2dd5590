/*
 * Starts this test case's own bus once, before any test function runs.
 */
#include "support/BusTestCase.h"

#include <QtTest>

void BusTestCase::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(!m_bus->address().isEmpty(), "dbus-daemon did not start");
}
