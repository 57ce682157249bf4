// PID 1 of the Debian guest (DebianGuest.h): runs one program as the guest's user, reaps every process
// that is handed to it meanwhile, hands back what the program left and how it ended, and powers off.
//
//   orv-guest-init FOLDER UID GID PROGRAM [ARGUMENT...]
//
// The program starts in $HOME with the environment this process was given. FOLDER holds out/ (the
// user's, where the program leaves files) and result/ (the host's share): once the program has ended
// and every other process with it, out/'s files are copied into result/, and "status" (the exit code,
// or 128 plus the signal that ended it) is written there last, so the host reads a status only with
// everything before it.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Writes all of `size` bytes; false on an error.
bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, buffer, size_t(n));
    }
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    return ok;
}

// Every regular file of `from` into `to`; false if one didn't make it.
bool copyFiles(const std::string& from, const std::string& to) {
    DIR* dir = ::opendir(from.c_str());
    if (!dir) return false;
    bool ok = true;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_type == DT_REG && !copyFile(from + "/" + entry->d_name, to + "/" + entry->d_name)) {
            std::fprintf(stderr, "orv-guest: can't hand back %s\n", entry->d_name);
            ok = false;
        }
    ::closedir(dir);
    return ok;
}

// Waits for `child`, reaping whatever else ends before it; its wait status.
int waitFor(pid_t child) {
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == child) return status;
        if (ended < 0 && errno != EINTR) return -1;
    }
}

[[noreturn]] void powerOff() {
    ::sync();
    ::reboot(RB_POWER_OFF);
    // Only a PID 1 without the right gets here; the kernel's panic then ends the guest.
    std::perror("orv-guest: power off");
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: orv-guest-init FOLDER UID GID PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const uid_t uid = uid_t(std::strtoul(argv[2], nullptr, 10));
    const gid_t gid = gid_t(std::strtoul(argv[3], nullptr, 10));
    // The program is no PID 1 and must not be root: a root bwrap ignores the kernel's limit on user
    // namespaces, and root passes permission checks a user's tool meets.
    if (::getpid() != 1 || uid == 0) {
        std::fprintf(stderr, "orv-guest: runs as the guest's PID 1, for a user who is not root\n");
        return 2;
    }
    std::printf("orv-guest: running %s as %u\n", argv[4], unsigned(uid));
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        const char* home = std::getenv("HOME");
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || !home ||
            ::chdir(home) != 0) {
            std::perror("orv-guest: becoming the user");
            std::_Exit(126);
        }
        ::execv(argv[4], argv + 4);
        std::perror("orv-guest: exec");
        std::_Exit(127);
    }
    int code = 125;
    if (child < 0) {
        std::perror("orv-guest: fork");
    } else {
        const int status = waitFor(child);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 125;
    }
    // What the program left running goes before its files are read.
    ::kill(-1, SIGKILL);
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    std::printf("orv-guest: ended with %d\n", code);
    std::fflush(stdout);
    if (!copyFiles(folder + "/out", folder + "/result") && code == 0) code = 125;
    const std::string text = std::to_string(code) + "\n";
    const int status =
        ::open((folder + "/result/status").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (status < 0 || !writeAll(status, text.data(), text.size()) || ::close(status) != 0)
        std::perror("orv-guest: status");
    powerOff();
}
