// orv-peer-preload: what a tool inside the AI box can do to the MCP server. Loaded with LD_PRELOAD
// into a real program of the bundle, it runs before that program's main(): it connects to the
// agent's socket named by ORV_PRELOAD_SOCKET, sends each line of ORV_PRELOAD_REQUESTS (requests of
// the agent's protocol) in turn, prints each answer line to stdout as it comes and ends the process
// (status 0 when every request was answered, 1 otherwise, the reason on stderr). The agent sees the
// program's own executable at the other end. Without ORV_PRELOAD_SOCKET it does nothing.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "orv-peer-preload: %s: %s\n", what, std::strerror(errno));
    std::fflush(stderr);
    ::_exit(1);
}

bool writeAll(int descriptor, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}

// One line from the agent (events included), without its "\n"; false at the end of the stream.
bool readLine(int descriptor, std::string& pending, std::string& line) {
    while (true) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, size_t(n));
    }
}

__attribute__((constructor)) void speakToTheAgent() {
    const char* socketPath = std::getenv("ORV_PRELOAD_SOCKET");
    if (!socketPath) return;
    const char* requests = std::getenv("ORV_PRELOAD_REQUESTS");
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) fail("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof address.sun_path) fail("socket path too long");
    std::strcpy(address.sun_path, socketPath);
    // In the box under Landlock alone the socket comes connected to the agent already.
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EISCONN)
        fail("connect");
    std::string pending;
    std::string all = requests ? requests : "";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string request = all.substr(start, end - start);
        start = end + 1;
        if (request.empty()) continue;
        if (!writeAll(descriptor, request + "\n")) fail("write");
        // Events the hello subscribed to may come first; the answer carries an "id".
        std::string line;
        do {
            if (!readLine(descriptor, pending, line)) {
                std::fprintf(stderr, "orv-peer-preload: the agent closed the connection\n");
                std::fflush(stderr);
                ::_exit(1);
            }
        } while (line.rfind("{\"event\"", 0) == 0);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    ::close(descriptor);
    ::_exit(0);
}

}  // namespace
