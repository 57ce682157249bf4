#pragma once
// The keeper's answers to the calls the box's system-call filter (SystemCallFilter) sends it from the
// processes of an AI tool's run under Landlock alone (BoxKeeper). The keeper runs outside the tool's
// Landlock domain and filter, so what it does on a call's behalf it checks first on what it opened
// itself, never on memory the caller could change meanwhile:
//   - a change of mode, owner, times or size is made by the keeper on the file the call names (by
//     path, followed as the call would, or by descriptor): only when that file lies beneath the
//     run's writable folders (or is one of its lock folders) and, unless it is a folder, has no other
//     link; else EPERM. So a file of the user that the tool may only read (the data folder's, opened
//     read-only) keeps its mode;
//   - socket(AF_UNIX, SOCK_STREAM) from the MCP server (the bundle's executable at its path) gets a
//     socket that the keeper connected to the agent's socket; any other Unix socket is EACCES. (The
//     agent sees the keeper, an orvenna-mcp itself, at the other end, as it would the MCP server.)
//   - a signal goes on only to processes of the run: beneath the keeper, which is their subreaper.
//     kill() to a process or a group is sent by the keeper through a pidfd after checking each
//     process, so a number reused meanwhile cannot be hit; signals a thread group sends its own
//     threads go on unchanged; the rest is EPERM;
//   - making or removing a folder goes on to Landlock unchanged, but for the run's lock folders
//     (beside its state files, in a folder the tool may not write), which the keeper makes
//     (with the caller's umask) or removes itself.
// A call whose process ended meanwhile is dropped.
//
// Threads: the keeper's one thread.
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <cstddef>

struct seccomp_notif;
struct seccomp_notif_resp;

namespace orv {

class BoxKeeperCalls {
public:
    struct Rules {
        // The agent's socket; empty: no Unix sockets at all.
        QByteArray agentSocket;
        // The MCP server's executable, resolved.
        QByteArray mcpServer;
        // Resolved folders and files.
        QList<QByteArray> writable;
        QList<QByteArray> lockFolders;
    };

    // `notifications`: the filter's descriptor, owned by the caller.
    BoxKeeperCalls(Rules rules, int notifications);
    ~BoxKeeperCalls();
    BoxKeeperCalls(const BoxKeeperCalls&) = delete;
    BoxKeeperCalls& operator=(const BoxKeeperCalls&) = delete;

    // Receives one call and answers it. False when the descriptor fails (calls then go unanswered: it
    // must be closed, which fails them); a call whose process ended first is no failure.
    bool answerOne();

    // Whether `pid` is a process beneath this one (this one left out).
    static bool isOfTheRun(pid_t pid);
    // Every process beneath this one.
    static QList<pid_t> runProcesses();
    // Sends `signal` to the process `pid` of the run through a pidfd, checked as the class comment
    // says; 0 or the errno.
    static int signalRunProcess(pid_t pid, int signal);

private:
    struct Call;
    void answer(Call& call);
    void socketCall(Call& call);
    void signalCall(Call& call);
    void changeCall(Call& call);
    void folderCall(Call& call);
    bool mayChange(int descriptor) const;
    void respond(Call& call);

    Rules m_rules;
    int m_fd;
    seccomp_notif* m_request = nullptr;
    seccomp_notif_resp* m_response = nullptr;
    size_t m_requestSize = 0;
    size_t m_responseSize = 0;
};

}  // namespace orv
