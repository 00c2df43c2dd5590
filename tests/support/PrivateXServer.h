#pragma once

#include <QByteArray>
#include <QtTest>
#include <cstdio>
#include <sys/types.h>

// An Xvfb of the test's own on a free display. Key presses a test makes
// there reach no other test and no real desktop, and grabs another test
// holds on the shared display cannot get in the way.
class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // Starts the server and waits until it takes connections.
    bool start();
    // ":N", for DISPLAY.
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

// A test's main on a server of its own: the application (App) is made once
// DISPLAY names that server, and the server outlives the test.
template<class App, class Test> int execOnPrivateXServer(int argc, char **argv)
{
    PrivateXServer server;
    if (!server.start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    App app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
