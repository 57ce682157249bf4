#pragma once
// The keeper of an AI tool's run in the box where bubblewrap can't run (Landlock alone): a mode of the
// MCP server's executable ("orvenna-mcp --keep-box ..."), started by the product in the tool's place.
// Its Landlock ruleset comes made, as an inherited descriptor; the keeper adds what Landlock has no
// right for and makes every process of the run end with it:
//
//   product ── keeper (outer) ── keeper (inner) ── tool ── what the tool starts
//
// The outer keeper is what the product started and signals: it passes SIGTERM, SIGINT, SIGQUIT and
// SIGHUP on to the inner one and ends with the run's status, and it ends (SIGKILL) when the thread
// of the product that started it ends. The inner keeper has a session of its own (the product's
// SIGKILL of the outer one's group leaves it), is the subreaper of the run (a process whose parent
// ends, a double-forked one included, becomes its child) and hears of the outer one's end (SIGHUP):
// whether the tool ends, the product stops the run or the product itself is killed, it then kills
// every process beneath it and ends. A signal passed on reaches the tool's process group first, so
// that the tool can end cleanly. The tool cannot end either keeper: both lie outside its Landlock
// domain and its filter refuses what would reach them (signals and SIGIO before Landlock's scopes,
// resource limits always). Should the inner keeper end anyway (killed from outside), the outer one, a
// subreaper too, inherits what is left of the run and kills it before it ends.
//
// The tool gets a session of its own, the parent-death signal SIGKILL, the Landlock ruleset and the
// system-call filter (SystemCallFilter), whose calls the inner keeper answers (BoxKeeperCalls).
//
// Inside bubblewrap's box, where the box shares this computer's network, it keeps the tool's network
// (and, without Landlock's scopes, its Unix sockets) the same way: bwrap starts it in the tool's place,
// as the box's first process's child, with no ruleset (the box confines it and the tool alike).
//
// Its own arguments, after the mode's: "--parent <pid>" (the product, or the box's first process: a
// keeper whose parent is another has lost it), "--landlock <descriptor>" (none inside bubblewrap's
// box), "--file-changes", "--processes", "--unix-sockets", "--signals", "--truncation", "--network"
// (the filter's parts), "--agent <socket>" and "--mcp-server
// <executable>" (who is handed a connection to the agent), "--writable <path>" (as often as
// needed), then "--" and the tool's program and arguments.
//
// Threads: arguments() on any thread; run() is the keeper's main() and has its one thread.
#include <sys/types.h>

#include <QString>
#include <QStringList>

#include "platform/SystemCallFilter.h"

namespace orv {

class BoxKeeper {
public:
    BoxKeeper() = delete;

    static constexpr const char* modeArgument = "--keep-box";

    struct Options {
        pid_t parent = 0;
        int landlockDescriptor = -1;
        SystemCallFilter::Policy filter;
        // Where the MCP server is handed its connection to; empty: nobody is.
        QString agentSocket;
        QString mcpServer;
        QStringList writable;
        QString program;
        QStringList arguments;
    };

    // The arguments after the keeper's own program, the mode's first.
    static QStringList arguments(const Options& options);
    static bool isKeeperCall(int argc, char** argv);
    // The keeper's main(): runs the tool as the class comment says; the tool's exit status (128 + its
    // signal when one ended it), 127 when it could not be started.
    static int run(int argc, char** argv);
};

}  // namespace orv
