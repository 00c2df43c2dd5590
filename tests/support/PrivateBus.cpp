/*
 * Writes a session-bus configuration into a temporary folder, starts dbus-daemon on it and takes
 * the address it prints. The daemon is stopped when the object goes. Any failure on the way
 * returns early and leaves the address empty.
 */
#include "support/PrivateBus.h"

#include <QFile>

PrivateBus::PrivateBus()
{
    // Without the temporary folder there is nowhere for the configuration or the socket.
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // The policy lets every connection own any name, send to any destination and eavesdrop. The
    // listen line puts the socket in the temporary folder.
    f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:dir=%1</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           // A desktop's session bus allows this many calls in flight.
                           "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
                           "</busconfig>\n")
                .arg(m_dir.path())
                .toUtf8());
    f.close();

    // The daemon's error output goes straight to the test's own, so a failed start shows its
    // reason.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // This waits until a whole line has come, or until 10 s pass with nothing new. If no line
    // came, readLine gives an empty address.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // terminate sends SIGTERM first. Only after 5 s without an exit is SIGKILL sent.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}
