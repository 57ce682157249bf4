#include "platform/BoxKeeper.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/BoxKeeperCalls.h"
#include "platform/LandlockSandbox.h"

namespace orv {

namespace keeper {

constexpr int kCannotStart = 127;
constexpr int kMaxEndRounds = 10000;

// The filter's parts, each an argument of its own.
struct Part {
    const char* argument;
    bool SystemCallFilter::Policy::*part;
};
constexpr Part kParts[] = {{"--file-changes", &SystemCallFilter::Policy::fileChanges},
                           {"--processes", &SystemCallFilter::Policy::processes},
                           {"--unix-sockets", &SystemCallFilter::Policy::unixSockets},
                           {"--signals", &SystemCallFilter::Policy::signals},
                           {"--truncation", &SystemCallFilter::Policy::truncation},
                           {"--network", &SystemCallFilter::Policy::network}};

void say(const QByteArray& line) {
    const QByteArray text = "orvenna-mcp: " + line + "\n";
    if (::write(2, text.constData(), size_t(text.size())) < 0) {
    }
}

QByteArray errorText(int error) {
    return QByteArray(std::strerror(error));
}

int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// The signals the keepers handle, read from a signalfd.
sigset_t handledSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGQUIT, SIGHUP}) ::sigaddset(&set, signal);
    return set;
}

int readSignal(int signals) {
    signalfd_siginfo info{};
    const ssize_t n = ::read(signals, &info, sizeof info);
    return n == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
}

// The filter's descriptor, told by its number: the tool's own sendmsg would be a call for the keeper
// (where the filter holds back the network) before the keeper has the descriptor to answer it on.
// The keeper takes its copy from the tool with pidfd_getfd.
bool sendDescriptor(int channel, int descriptor) {
    ssize_t n;
    do {
        n = ::write(channel, &descriptor, sizeof descriptor);
    } while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof descriptor);
}

int receiveDescriptor(int channel, pid_t from) {
    int number = -1;
    ssize_t n;
    do {
        n = ::read(channel, &number, sizeof number);
    } while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof number) || number < 0) return -1;
    const int process = int(::syscall(SYS_pidfd_open, from, 0));
    if (process < 0) return -1;
    const int descriptor = int(::syscall(SYS_pidfd_getfd, process, number, 0));
    ::close(process);
    return descriptor;
}

std::optional<BoxKeeper::Options> parse(int argc, char** argv) {
    BoxKeeper::Options options;
    int at = 2;
    const auto next = [&]() -> std::optional<QString> {
        if (at + 1 >= argc) return std::nullopt;
        ++at;
        return QFile::decodeName(argv[at]);
    };
    for (; at < argc; ++at) {
        const QByteArray word(argv[at]);
        if (word == "--") break;
        const auto part = std::find_if(std::begin(kParts), std::end(kParts),
                                       [&](const Part& known) { return word == known.argument; });
        if (part != std::end(kParts)) {
            options.filter.*part->part = true;
        } else {
            const std::optional<QString> value = next();
            if (!value) return std::nullopt;
            bool ok = true;
            if (word == "--parent")
                options.parent = pid_t(value->toInt(&ok));
            else if (word == "--landlock")
                options.landlockDescriptor = value->toInt(&ok);
            else if (word == "--agent")
                options.agentSocket = *value;
            else if (word == "--mcp-server")
                options.mcpServer = *value;
            else if (word == "--writable")
                options.writable.append(*value);
            else
                return std::nullopt;
            if (!ok) return std::nullopt;
        }
    }
    if (at + 1 >= argc || options.parent <= 0) return std::nullopt;
    options.program = QFile::decodeName(argv[at + 1]);
    for (int i = at + 2; i < argc; ++i) options.arguments.append(QFile::decodeName(argv[i]));
    return options;
}

// In the tool's process: its session, the parent-death signal, the ruleset and the filter (whose
// descriptor goes to the keeper), then the tool. Never returns.
[[noreturn]] void becomeTool(const BoxKeeper::Options& options, char** argv, int toolAt, pid_t keeper,
                             int channel) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != keeper) ::_exit(kCannotStart);
    // The tool's process, as its exec would make it anyway: the keeper takes the filter's descriptor
    // from it.
    ::prctl(PR_SET_DUMPABLE, 1);
    // Inside bubblewrap's box the tool is confined already: there is no ruleset to enter.
    if (options.landlockDescriptor >= 0) {
        if (!LandlockSandbox::restrictSelf(options.landlockDescriptor)) {
            say("couldn't enter the tool's Landlock sandbox: " + errorText(errno));
            ::_exit(kCannotStart);
        }
        ::close(options.landlockDescriptor);
    }
    const int notifications = SystemCallFilter::load(options.filter);
    if (notifications < 0) {
        say("couldn't load the tool's system-call filter: " + errorText(-notifications));
        ::_exit(kCannotStart);
    }
    // Kept open until the keeper has its copy.
    char taken = 0;
    if (!sendDescriptor(channel, notifications) || ::read(channel, &taken, 1) != 1) ::_exit(kCannotStart);
    ::close(notifications);
    ::close(channel);
    ::execv(argv[toolAt], argv + toolAt);
    say("couldn't start " + QByteArray(argv[toolAt]) + ": " + errorText(errno));
    ::_exit(kCannotStart);
}

// Kills every process beneath this one and reaps its children, until there are none.
void endRun() {
    for (int round = 0; round < kMaxEndRounds; ++round) {
        int status = 0;
        while (::waitpid(-1, &status, WNOHANG) > 0) {
        }
        // Without a child there is nothing beneath: orphans of the run come here.
        if (::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD) return;
        for (const pid_t pid : BoxKeeperCalls::runProcesses()) BoxKeeperCalls::signalRunProcess(pid, SIGKILL);
        // A child gone lets its own children come here; waiting for one keeps the rounds few.
        ::waitpid(-1, &status, 0);
    }
}

// The name servers of the box's resolv.conf, as 4 or 16 bytes each.
QList<QByteArray> nameServers() {
    QList<QByteArray> servers;
    QFile file(QStringLiteral("/etc/resolv.conf"));
    if (!file.open(QIODevice::ReadOnly)) return servers;
    for (const QByteArray& line : file.read(1 << 16).split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2 || words[0] != "nameserver") continue;
        // A scoped IPv6 server ("fe80::1%eth0") is its address.
        const QByteArray address =
            words[1].left(words[1].indexOf('%') < 0 ? words[1].size() : words[1].indexOf('%'));
        in6_addr six{};
        in_addr four{};
        if (::inet_pton(AF_INET, address.constData(), &four) == 1)
            servers.append(QByteArray(reinterpret_cast<const char*>(&four), 4));
        else if (::inet_pton(AF_INET6, address.constData(), &six) == 1)
            servers.append(QByteArray(reinterpret_cast<const char*>(&six), 16));
    }
    return servers;
}

// The inner keeper. Never returns.
[[noreturn]] void keepRun(const BoxKeeper::Options& options, char** argv, int toolAt, pid_t outer) {
    ::setsid();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != outer) ::_exit(kCannotStart);
    const sigset_t handled = handledSignals();
    const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC);
    int channel[2] = {-1, -1};
    if (signals < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        say("couldn't prepare the tool's box: " + errorText(errno));
        ::_exit(kCannotStart);
    }
    const pid_t keeper = ::getpid();
    const pid_t tool = ::fork();
    if (tool == 0) {
        ::close(channel[0]);
        ::close(signals);
        becomeTool(options, argv, toolAt, keeper, channel[1]);
    }
    ::close(channel[1]);
    if (options.landlockDescriptor >= 0) ::close(options.landlockDescriptor);
    if (tool < 0) {
        say("couldn't start the tool: " + errorText(errno));
        ::_exit(kCannotStart);
    }
    int notifications = receiveDescriptor(channel[0], tool);
    // A lost word ends the tool's wait all the same: the channel closes below, and it does not start.
    (void)!::write(channel[0], "k", 1);
    ::close(channel[0]);

    BoxKeeperCalls::Rules rules;
    rules.agentSocket = QFile::encodeName(options.agentSocket);
    rules.mcpServer = QFile::encodeName(options.mcpServer);
    for (const QString& path : options.writable) rules.writable.append(QFile::encodeName(path));
    if (options.filter.network) rules.resolvers = nameServers();
    rules.refuseUnixDestinations = options.filter.unixSockets;
    BoxKeeperCalls calls(rules, notifications);

    int status = kCannotStart;
    bool toolEnded = false;
    bool ending = false;
    while (!toolEnded && !ending) {
        // The signals, the calls, then the sockets of the calls that wait to go on.
        std::vector<pollfd> watched{{signals, POLLIN, 0}, {notifications, POLLIN, 0}};
        if (notifications >= 0)
            for (const pollfd& socket : calls.waiting()) watched.push_back(socket);
        const int ready = ::poll(watched.data(), notifications >= 0 ? nfds_t(watched.size()) : 1, -1);
        if (ready < 0 && errno != EINTR) break;
        if (notifications >= 0 && watched.size() > 2)
            calls.resume(std::vector<pollfd>(watched.begin() + 2, watched.end()));
        const bool answered = notifications >= 0 && (watched[1].revents & POLLIN) ? calls.answerOne() : true;
        if (notifications >= 0 && (!answered || (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)))) {
            ::close(notifications);
            notifications = -1;
        }
        if (!(watched[0].revents & POLLIN)) continue;
        const int signal = readSignal(signals);
        if (signal == SIGCHLD) {
            int waitStatus = 0;
            pid_t reaped;
            while ((reaped = ::waitpid(-1, &waitStatus, WNOHANG)) > 0)
                if (reaped == tool) {
                    status = statusOf(waitStatus);
                    toolEnded = true;
                }
        } else if (signal == SIGHUP || ::getppid() != outer) {
            // The outer keeper is gone: the product stopped it for good, or is gone itself.
            ending = true;
        } else if (signal != 0) {
            ::kill(-tool, signal);
        }
    }
    if (notifications >= 0) ::close(notifications);
    endRun();
    ::_exit(status);
}

}  // namespace keeper

using namespace keeper;

QStringList BoxKeeper::arguments(const Options& options) {
    QStringList words{QString::fromLatin1(modeArgument), QStringLiteral("--parent"),
                      QString::number(options.parent)};
    if (options.landlockDescriptor >= 0)
        words << QStringLiteral("--landlock") << QString::number(options.landlockDescriptor);
    for (const Part& part : kParts)
        if (options.filter.*part.part) words.append(QString::fromLatin1(part.argument));
    if (!options.agentSocket.isEmpty()) words << QStringLiteral("--agent") << options.agentSocket;
    if (!options.mcpServer.isEmpty()) words << QStringLiteral("--mcp-server") << options.mcpServer;
    for (const QString& path : options.writable) words << QStringLiteral("--writable") << path;
    words << QStringLiteral("--") << options.program << options.arguments;
    return words;
}

bool BoxKeeper::isKeeperCall(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], modeArgument) == 0;
}

int BoxKeeper::run(int argc, char** argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        say("the box's keeper was started with arguments it does not take");
        return kCannotStart;
    }
    int toolAt = 2;
    while (toolAt < argc && std::strcmp(argv[toolAt], "--") != 0) ++toolAt;
    ++toolAt;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != options->parent) return kCannotStart;
    // Inside bubblewrap's box the keepers share the tool's user namespace and Landlock domain: only
    // this keeps the tool from tracing them (where the kernel lets a process trace its parents) and
    // making the calls they make unfiltered. The product and the agent, the namespace's owner, still
    // read what they need of it.
    if (options->landlockDescriptor < 0) ::prctl(PR_SET_DUMPABLE, 0);
    const sigset_t handled = handledSignals();
    ::sigprocmask(SIG_BLOCK, &handled, nullptr);
    const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC);
    if (signals < 0) {
        say("couldn't prepare the tool's box: " + errorText(errno));
        return kCannotStart;
    }
    // The inner keeper is the run's subreaper; should it be ended anyway (from outside: the tool
    // cannot signal it), what is left of the run is reparented to this one, which then ends it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t outer = ::getpid();
    const pid_t inner = ::fork();
    if (inner == 0) {
        ::close(signals);
        keepRun(*options, argv, toolAt, outer);
    }
    ::close(options->landlockDescriptor);
    if (inner < 0) {
        say("couldn't start the tool's keeper: " + errorText(errno));
        return kCannotStart;
    }
    for (;;) {
        const int signal = readSignal(signals);
        if (signal == SIGCHLD) {
            int waitStatus = 0;
            pid_t reaped;
            while ((reaped = ::waitpid(-1, &waitStatus, WNOHANG)) > 0)
                if (reaped == inner) {
                    // Whatever ended the inner keeper, what it left of the run came here: it ends too.
                    endRun();
                    return statusOf(waitStatus);
                }
        } else if (signal != 0) {
            ::kill(inner, signal);
        } else if (errno != EINTR) {
            return kCannotStart;
        }
    }
}

}  // namespace orv
