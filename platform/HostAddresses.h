#pragma once
// Whether a destination is this computer itself, as the kernel of this process's network namespace
// routes it: an address of one of its interfaces (those on 0.0.0.0 or :: listen there too), their
// broadcast addresses, its loopback, the unspecified address (a connection to it goes to the
// loopback), or a multicast group (whose datagrams this computer's own members get too). IPv4 addresses
// mapped into IPv6 are read as the IPv4 address. The interfaces' addresses are asked of the kernel's
// routing tables at each call (a route lookup, as "ip route get" makes it), so an address added since
// is one too.
//
// Stateless; any thread.
#include <sys/socket.h>

namespace orv {

class HostAddresses {
public:
    HostAddresses() = delete;

    // For an AF_INET or AF_INET6 address of `size` bytes; false for any other family or a cut address.
    static bool isThisComputer(const sockaddr* address, socklen_t size);
};

}  // namespace orv
