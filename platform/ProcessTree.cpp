#include "platform/ProcessTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <cerrno>

namespace orv {

namespace {

// Deeper than any real tree: a loop read from a changing /proc ends here.
constexpr int kMaxAncestors = 1024;

}  // namespace

std::optional<pid_t> ProcessTree::parentOf(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    // "pid (name) state ppid ...": the name may hold anything, the last ")" ends it.
    const QByteArray stat(buffer, n);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    bool ok = false;
    const pid_t parent = fields.size() > 1 ? pid_t(fields[1].toInt(&ok)) : 0;
    if (!ok) return std::nullopt;
    return parent;
}

bool ProcessTree::isWithin(pid_t pid, pid_t root) {
    if (pid <= 0 || root <= 0) return false;
    pid_t at = pid;
    for (int depth = 0; depth < kMaxAncestors && at > 0; ++depth) {
        if (at == root) return true;
        const std::optional<pid_t> parent = parentOf(at);
        if (!parent) return false;
        at = *parent;
    }
    return false;
}

}  // namespace orv
