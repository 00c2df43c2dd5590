#pragma once

#include <QByteArray>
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
