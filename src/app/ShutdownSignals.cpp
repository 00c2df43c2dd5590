/*
 * Uses a self-pipe: the handler writes the signal number as one byte, and a notifier on the read
 * end emits received from the event loop.
 */
#include "ShutdownSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int sig)
{
    // errno is saved and restored so the interrupted code sees it unchanged.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}

ShutdownSignals::ShutdownSignals(QObject *parent)
    : QObject(parent)
{
    // The pipe is process-wide and made once. Being non-blocking, a full pipe drops the byte
    // rather than stalling the handler.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);

    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

ShutdownSignals::~ShutdownSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

void ShutdownSignals::readPipe()
{
    unsigned char byte = 0;
    // Drains every waiting byte, one emit each, until read fails on the empty pipe.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit received(byte);
}
