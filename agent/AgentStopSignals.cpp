/*
 * Turns SIGTERM and SIGINT into an ordinary event of the main loop by way of a pipe, since very
 * few functions may be called inside a signal handler. The constructor makes the pipe, watches its
 * read end and only then installs the handler, so the handler has a pipe to write to. Without one
 * it installs nothing, and the signals keep the action they had.
 */
#include "agent/AgentStopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "platform/AppLog.h"

namespace orv {

namespace {

// The pipe the handler writes to; made once per process and kept open for its life, so a signal that
// arrives while the object goes away still writes to a valid descriptor.
int stopPipe[2] = {-1, -1};

constexpr int stopSignalNumbers[] = {SIGTERM, SIGINT};

void onStopSignal(int number) {
    // The handler can interrupt code that is about to read errno after a failed call, so write()
    // must not leave its own value there.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

QString stopSignalName(int number) {
    switch (number) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGINT:
            return QStringLiteral("SIGINT");
        default:
            return QStringLiteral("signal %1").arg(number);
    }
}

}  // namespace

AgentStopSignals::AgentStopSignals(QObject* parent) : QObject(parent) {
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ORV_LOG(QStringLiteral("Agent: stop signals are not handled (no pipe)"));
        return;
    }
    m_notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AgentStopSignals::readSignals);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : stopSignalNumbers) ::sigaction(number, &action, nullptr);
}

AgentStopSignals::~AgentStopSignals() {
    for (int number : stopSignalNumbers) std::signal(number, SIG_DFL);
}

void AgentStopSignals::readSignals() {
    char bytes[16];
    ssize_t count = 0;
    // Reads until the pipe is empty, as the notifier would fire again for bytes left behind. If
    // both signals came in, both are logged, followed by one quit.
    while ((count = ::read(stopPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            ORV_LOG(QStringLiteral("Agent: %1 received; stopping").arg(stopSignalName(bytes[i])));
    }
    QCoreApplication::quit();
}

}  // namespace orv
