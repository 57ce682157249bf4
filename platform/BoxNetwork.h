#pragma once
// A network of its own for a box: a user and network namespace made for it, with a user-mode network
// stack (Debian's slirp4netns) attached that carries its connections out through this computer's
// network. In it nothing of this computer is in reach, whatever the kernel: its abstract Unix sockets
// (session buses, X servers) belong to another network namespace, the stack is started with the host's
// loopback not mapped in, and each address this computer has on any of its interfaces when the network
// is made has a prohibit route in the box's namespace (connections and datagrams to it fail with
// EACCES before they reach the stack, which would otherwise carry them to the services listening there
// on 0.0.0.0). Its own loopback is up; its one interface has a default route through the stack; the
// stack answers DNS at resolverAddress(), forwarding only port 53 to the host's resolver
// (resolverFile() writes the box's /etc/resolv.conf for it). The box has no IPv6: the stack is started
// without it.
//
// The program that makes the box (bwrap) joins the namespaces between fork and exec (joinInChild) and
// makes its own user namespace inside, so the box's other namespaces are made as before.
//
// One per run (a namespace of its own each time): the stack and the process holding the namespaces are
// killed when the object goes, and reaped on a worker, so the thread letting go does not wait for the
// kernel to take the stack's device down (and both end when this process ends, whatever its fate: the
// stack's input is its exit descriptor, the holder dies with its parent). Immutable once made;
// joinInChild() is async-signal-safe. make() and probe() block (up to 5 seconds) and run on any thread but
// the main one.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <memory>

namespace orv {

class ChildProcess;

class BoxNetwork {
public:
    ~BoxNetwork();
    BoxNetwork(const BoxNetwork&) = delete;
    BoxNetwork& operator=(const BoxNetwork&) = delete;

    // Where Debian installs the stack; ORVENNA_SLIRP4NETNS names another program (an absolute path).
    static constexpr const char* defaultProgram = "/usr/bin/slirp4netns";
    static constexpr const char* programVariable = "ORVENNA_SLIRP4NETNS";
    static QString program();

    // The stack's DNS forwarder, as the box sees it.
    static constexpr const char* resolverAddress = "10.0.2.3";

    // The device the stack opens in the box's namespace, as this user.
    static constexpr const char* tunnelDevice = "/dev/net/tun";

    // Why a network can't be had: the stack is missing, the tunnel device is not open to this user
    // (the stack's own words then say only that its child failed), or another step failed.
    struct Failure {
        enum class Cause { noStack, noTunnel, other };
        Cause cause = Cause::other;
        // In the words of the step that failed ("slirp4netns is not installed (/usr/bin/slirp4netns)",
        // "/dev/net/tun: Permission denied", the stack's own last line).
        QString reason;
    };

    // Nothing when it cannot be made; `failure` then says why. With `readyDescriptor` (a pipe's write
    // end, which the caller closes once make() has answered) make() does not wait for the stack: the
    // stack writes one byte there once the network is up, for a program that waits on the read end
    // (bwrap's --block-fd) meanwhile, and a stack that fails after its start only closes it (the box
    // then has no route out). Its words are not read then.
    static std::shared_ptr<const BoxNetwork> make(Failure& failure, int readyDescriptor = -1);

    // Whether make() works here with program(), without keeping what it made. Once it has worked with
    // a program, later calls answer at once; a failure is tried again by the next call.
    struct Probe {
        bool works = false;
        Failure failure;
    };
    static Probe probe();

    // In the child between fork and exec: joins the user and then the network namespace. 0, or the
    // errno of the step that failed (the caller then must not exec).
    int joinInChild() const noexcept;

    // The box's /etc/resolv.conf from the host's: its search and options lines, with the stack's
    // forwarder as the one name server.
    static QByteArray resolverFile(const QByteArray& host);

private:
    BoxNetwork() = default;
    int m_user = -1;
    int m_net = -1;
    // The process holding the namespaces, and the pipe it waits on.
    pid_t m_holder = -1;
    int m_release = -1;
    std::unique_ptr<ChildProcess> m_stack;
};

}  // namespace orv
