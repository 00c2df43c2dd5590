/*
 * Runs Xvfb in a forked child and learns its display number through a pipe. On destruction the
 * child is stopped and reaped.
 */
#include "support/PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool PrivateXServer::start()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    m_pid = ::fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        // The server goes when the test goes, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        // The pipe's descriptors have no close-on-exec flag, so the write end survives exec. Xvfb
        // picks a free display and writes its number there.
        const QByteArray fd = QByteArray::number(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number once it listens.
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, an error, or 30 s with nothing to
    // read.
    while (::poll(&p, 1, 30000) > 0) {
        char c;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number.append(c);
    }
    ::close(fds[0]);
    // If no digits came, the child's pid is kept, so the destructor still ends it.
    if (number.isEmpty())
        return false;
    m_display = ':' + number;
    return true;
}

PrivateXServer::~PrivateXServer()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // The wait is retried when a signal interrupts it, so the child is reaped.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
}
