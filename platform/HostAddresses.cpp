/*
 * Tells whether a socket address leads back to this machine. Well-known ranges are answered
 * directly; for the rest the kernel's routing table is asked over a netlink socket, and the type
 * of the route found decides. A lookup that fails counts as not this computer.
 */
#include "platform/HostAddresses.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv {

namespace {

// What the kernel's route lookup of `address` (4 or 16 bytes of `family`) says its type is; RTN_UNSPEC
// when it has no route there or can't be asked.
unsigned char routeType(int family, const void* address, size_t size, unsigned interface) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return RTN_UNSPEC;
    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } request{};
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = static_cast<unsigned char>(family);
    // The prefix covers the whole address, 32 bits for 4 bytes or 128 for 16, so the question is
    // about a single host.
    request.route.rtm_dst_len = static_cast<unsigned char>(size * 8);
    // Counts the bytes used so far: 16 of header and 12 of route make 28. An IPv6 destination adds
    // 20 and an interface 8, giving 56.
    size_t length = NLMSG_LENGTH(sizeof(rtmsg));
    const auto add = [&](unsigned short type, const void* data, size_t bytes) {
        auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(length));
        attribute->rta_type = type;
        attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(bytes));
        std::memcpy(RTA_DATA(attribute), data, bytes);
        length = NLMSG_ALIGN(length) + RTA_ALIGN(attribute->rta_len);
    };
    add(RTA_DST, address, size);
    // A link-local IPv6 address can exist on several links, so the interface is needed to pick
    // one; 0 means none was named.
    if (interface != 0) add(RTA_OIF, &interface, sizeof interface);
    // The total is known only once the attributes are in.
    request.header.nlmsg_len = static_cast<__u32>(length);
    // The port id left at zero addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    unsigned char type = RTN_UNSPEC;
    if (::sendto(fd, &request, length, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
        ssize_t(length)) {
        alignas(nlmsghdr) char answer[4096];
        ssize_t n;
        // A signal can interrupt the wait before the answer comes, so it is simply repeated.
        do {
            n = ::recv(fd, answer, sizeof answer, 0);
        } while (n < 0 && errno == EINTR);
        const auto* message = reinterpret_cast<const nlmsghdr*>(answer);
        // A refused lookup comes back as an error message of another type, which leaves RTN_UNSPEC
        // in place.
        if (n > 0 && NLMSG_OK(message, size_t(n)) && message->nlmsg_type == RTM_NEWROUTE)
            type = static_cast<const rtmsg*>(NLMSG_DATA(message))->rtm_type;
    }
    ::close(fd);
    return type;
}

// Routes that deliver to this machine, alone or among others; a plain unicast route leads
// elsewhere and is not counted.
bool isLocalType(unsigned char type) {
    return type == RTN_LOCAL || type == RTN_BROADCAST || type == RTN_MULTICAST || type == RTN_ANYCAST;
}

bool isThisComputer4(in_addr_t networkOrder) {
    // Host order puts the first octet on top: 0x7F000001 shifted right by 24 is 127, the loopback
    // network.
    const uint32_t address = ntohl(networkOrder);
    const uint32_t first = address >> 24;
    // "This network" (0.0.0.0 is this computer), the loopback, the multicast groups, everyone here.
    if (first == 0 || first == IN_LOOPBACKNET || IN_MULTICAST(address) || address == INADDR_BROADCAST)
        return true;
    return isLocalType(routeType(AF_INET, &networkOrder, sizeof networkOrder, 0));
}

}  // namespace

bool HostAddresses::isThisComputer(const sockaddr* address, socklen_t size) {
    if (!address) return false;
    if (address->sa_family == AF_INET && size >= socklen_t(sizeof(sockaddr_in)))
        return isThisComputer4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    // The size is checked before the cast, so a truncated address is answered with false and not
    // read past its end.
    if (address->sa_family != AF_INET6 || size < socklen_t(sizeof(sockaddr_in6))) return false;
    const auto* six = reinterpret_cast<const sockaddr_in6*>(address);
    const in6_addr& bytes = six->sin6_addr;
    // The last 4 of the 16 bytes hold an IPv4 address, already in network order. The IPv6 tests
    // below would not recognise a mapped loopback.
    if (IN6_IS_ADDR_V4MAPPED(&bytes)) {
        in_addr_t mapped;
        std::memcpy(&mapped, bytes.s6_addr + 12, sizeof mapped);
        return isThisComputer4(mapped);
    }
    if (IN6_IS_ADDR_UNSPECIFIED(&bytes) || IN6_IS_ADDR_LOOPBACK(&bytes) || IN6_IS_ADDR_MULTICAST(&bytes))
        return true;
    return isLocalType(routeType(AF_INET6, &bytes, sizeof bytes, six->sin6_scope_id));
}

}  // namespace orv
