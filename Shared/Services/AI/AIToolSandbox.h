#pragma once
// The box an AI tool's child process runs in. Review and listing text reaches the model, so a prompt
// planted there must not be able to make the tool read the user's other files (SSH keys, other tools'
// credentials), change this product's data or what runs at login, reach the user's agents, keyring,
// session bus or display, or touch the user's other processes, while the tool itself keeps working.
//
// What the tool may see is one value (platform/BoxPolicy: each place, what is there and its access),
// made in one place for both boxes, from which the bubblewrap box's mounts and, where bubblewrap can't
// run, Landlock's rules are made; Box::policy holds it. The box is built with bubblewrap
// (platform/Bubblewrap). What the tool sees in it, at the paths they have outside:
//   - the system, read-only: /usr (with /bin, /sbin and /lib* as they are: links or folders), /etc,
//     /nix, and the file /etc/resolv.conf leads to when it lies elsewhere; a /proc of its own PID
//     namespace, a minimal /dev; /tmp, /var/tmp and /run empty and in memory;
//   - a home folder in memory (mode 0700) holding only what follows that lies in the home;
//   - its own state, read-write, made first when missing: a tool home of this product's own
//     (toolState(): $XDG_STATE_HOME/Orvenna/tools/claude or .../codex, ~/.local/state by default), named
//     to the tool in CLAUDE_CONFIG_DIR or CODEX_HOME, holding its sessions; for the Claude Code CLI also
//     its cache "claude-cli-nodejs" in $XDG_CACHE_HOME (~/.cache) where that folder exists. In that home,
//     of the user's own state (CLAUDE_CONFIG_DIR or ~/.claude, CODEX_HOME or ~/.codex): the sign-in
//     (.credentials.json, auth.json) read-write, so that a refreshed one is kept, and the settings and
//     standing instructions (settings.json and CLAUDE.md, config.toml and AGENTS.md) read-only, empty
//     ones where the user has none. Nothing else of the user's state is there: what the tool writes in
//     the box (a hook, an MCP server, an instruction, a program) is never read by the user's own tool
//     nor by this product's unboxed runs (the sign-in and its check, the model lists), and the binary
//     search never answers a path beneath writablePaths();
//   - its install, read-only (installPaths()): each link on the way from the path it is started by to
//     its executable (as a link to the next one's resolved path), the executable's package (the
//     nearest folder with a package.json: the executable's own or the one above; else the
//     executable's folder), the packages that package depends on as Node finds them (a platform
//     package hoisted beside it included, their own dependencies too, at most 64 packages), and the
//     first "node" on its PATH (its links and file);
//   - this product's data folder and settings folder, read-only;
//   - of this product's programs only the MCP server's executable, read-only at its path (it needs
//     nothing but system libraries): not the application's or the agent's, which would give the
//     tool their rights at the agent's socket (a folder shown above the programs' folder, a system
//     folder or a working folder shown read-only, has that folder covered by an empty one);
//   - its working folder, read-write (read-only when it lies in or holds the home or this product's
//     folders);
//   - its runtime folder ($XDG_RUNTIME_DIR, the one holding this product's runtime folder), in
//     memory, holding only the agent's socket of this data folder.
// Everything is shown at its resolved path, and the links on the way to the places the tool is told of
// (its home, its state, this product's folders: a linked /home, a home on another disk) are links in
// the box too, so it finds them where it looks; a user's file shown in the tool home is the file its
// links lead to (a settings file kept in a dotfiles folder).
// The box's memory is bounded: the home 64 MB, /tmp 256 MB, /var/tmp 64 MB, /run 16 MB, /dev/shm 64
// MB, each a tmpfs of that size; the root, /dev and the covers over this product's programs are
// read-only.
// A folder to be shown read-write that is "/", the home folder or a folder above it, or that holds or
// lies in the data folder, the settings folder or the programs' folder, is left out (logged).
// The tool gets user, PID, IPC and UTS namespaces of its own, a session keyring of its own (the one it
// would inherit holds the login session's keys, which a user namespace does not hide), a new session (no
// terminal to write into; bwrap says which process group it is, so that a stop's SIGTERM reaches the tool:
// Box), no capabilities, and ends with the program that started it. Its network is its own (BoxNetwork:
// outbound connections through a user-mode stack, DNS through the stack's forwarder, no abstract
// socket or loopback listener of the host's); where that can't be made (slirp4netns missing) it is the
// computer's, logged once and said in status(). Around the box, where the kernel has them, Landlock's
// scopes: no signals out, no abstract Unix sockets made outside.
// Renaming anything inside changes only the box.
//
// Where bubblewrap cannot make its namespaces (it is not installed, or the system refuses user namespaces),
// the tool runs under Landlock alone, on the computer's own file system, with the same places: it may
// read beneath its install, its own state, its working and temporary folders, the data and settings
// folders, of this product's programs only the MCP server, and the system folders (/usr, /lib*, /bin,
// /sbin, /etc, /nix, the folder of /etc/resolv.conf's file; /proc, the computer's, read-only) and, of
// /dev, null, zero, full, random, urandom and tty; write only beneath its working folder, its temporary
// folder, its runtime folder, its own state (its tool home holds links to the user's files the box would
// show there: the sign-in may be written) and those devices (nothing of /proc, where Landlock cannot tell
// a process's own entries from another's; not /dev/shm, where a file would outlive the run), execute only
// beneath its install and the system folders that hold programs (/usr, /lib*, /bin, /sbin, /nix) and,
// of this product's programs, only the MCP server (the programs' folder gets no execute right even where it
// lies in one of those folders or is the install's own; of what it can write only an install inside its
// own state gets one), and (Landlock 9) connect by path only to the agent's socket; the scopes as above.
// The MCP server's executable keeps that box (BoxKeeper: "orvenna-mcp --keep-box", started in the tool's
// place, the ruleset handed down as a descriptor): with a system-call filter for what Landlock has no right
// for (changes of mode, owner, times and extended attributes, ACLs among them, made only on what the tool
// may write; changes of another process's limits, priorities, scheduling and I/O priority, kernel keyrings
// and System V IPC, refused; Unix sockets before Landlock 9, the MCP server handed one connected to the
// agent; signals out and SIGIO owners before Landlock 6; truncating before Landlock 3; the lock folder
// "<file>.lock" beside each user's file its tool home links to, which it may make and remove: all in
// platform/SystemCallFilter.h), and as the run's subreaper it ends every process of the run with the tool,
// a stop or the end of the program that started it. Without that executable such runs fail to start.
// Without Landlock too, it runs without a box. Either is logged once, and status() says which box runs
// get (Settings › Agents shows statusText(): what the tools can reach there, and how to get the full box).
//
// Its environment, whatever the box (environment()): only HOME, PATH, USER, LOGNAME, SHELL, LANG,
// LANGUAGE, LC_*, TZ, TERM, the XDG base folders (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_STATE_HOME), the tools' own variables (CLAUDE_*, ANTHROPIC_*, CODEX_*, OPENAI_*, OPENROUTER_*),
// this product's (ORVENNA_*), the proxies (HTTP_PROXY, HTTPS_PROXY, ALL_PROXY, NO_PROXY, also in
// lower case) and the certificate variables (SSL_CERT_FILE, SSL_CERT_DIR, NODE_EXTRA_CA_CERTS);
// TMPDIR and XDG_RUNTIME_DIR are the box's own. So no session bus, ssh or gpg agent, or display.
//
// The MCP server learns that this product started it from the run's launch (MCPServerWiring): make()
// puts the launch's token in the tool's environment and keeps the launch registered with the agent
// until the run's box goes; started() names the run's process, to whose processes alone the agent
// confirms it.
//
// Any thread but the main one for status() and make(): they may block while bubblewrap is tried
// (Bubblewrap::probe: until it works once, every run tries it again), and make() reads the tool's
// install, makes its state and registers its launch with the agent.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Services/AI/MCPServerWiring.h"
#include "platform/BoxPolicy.h"
#include "platform/BubblewrapInfo.h"
#include "platform/ChildBox.h"
#include "platform/ChildProcess.h"

namespace orv {

class AIToolSandbox {
public:
    AIToolSandbox() = delete;

    enum class Tool { claude, codex };
    enum class Kind { bubblewrap, landlock, none };

    struct Status {
        Kind kind = Kind::none;
        // Why bubblewrap could not be used (its own words), empty with it.
        QString reason;
        // The kernel's Landlock version as the box uses it (LandlockSandbox::abiVersion()).
        int landlockVersion = 0;
        // In the bubblewrap box: whether it has a network of its own, and why not.
        bool ownNetwork = false;
        BoxNetwork::Failure network;
    };
    // The box confined runs get on this computer.
    static Status status();
    // One sentence for Settings › Agents.
    static QString statusText(const Status& status);

    struct Request {
        Tool tool = Tool::claude;
        QString binary;
        QStringList arguments;
        QString workingDirectory;
        // The tool's environment as it would be without a box.
        QProcessEnvironment environment;
        std::optional<MCPServerWiring::Launch> mcp;
        // False: no box, only the environment and folders of one (tests of other parts).
        bool confine = true;
    };

    struct Box {
        Kind kind = Kind::none;
        // What to start and with which arguments: bwrap, its options, "--", the tool and the tool's
        // arguments; or the tool itself.
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
        // What the tool may see, from which the box was made (empty without a box).
        BoxPolicy policy;
        std::shared_ptr<const ChildBox> confinement;
        // In the bubblewrap box: where bwrap says the tool's process group is.
        std::shared_ptr<BubblewrapInfo> info;
        // The run's folder and the registration of its launch, which go when the last copy goes
        // (after the tool has ended).
        std::shared_ptr<const void> held;

        // Names the run's process to the agent, which confirms the launch only to the processes of the
        // run; empty without a launch.
        std::function<void(pid_t)> launchStarted;

        // How ChildProcess starts `program` in the box, in `workingDirectory`.
        ChildProcess::Options childOptions(const QString& workingDirectory) const;
        // Once `program` has started as `process` (0: it failed to). Never blocks.
        void started(pid_t process) const;
        // Sends `signal` to the tool's process group inside the bubblewrap box, where a signal to
        // bwrap would end the whole box at once. False elsewhere, and before bwrap has said where
        // the group is: the caller then signals the group of the program it started.
        bool signalTool(int signal) const;
    };

    // Throws ChildProcessError when the run's folder cannot be made.
    static Box make(const Request& request);

    // The parts the class comment lists.
    static QProcessEnvironment environment(const QProcessEnvironment& environment);
    // A place of the tool's state in its box: `path` as the tool finds it, showing `source` (the same
    // path for the tool's own folders, else a file of the user's state).
    struct StateEntry {
        QString path;
        QString source;
        bool writable = false;
        bool operator==(const StateEntry&) const = default;
    };
    struct ToolState {
        QString variable;  // CLAUDE_CONFIG_DIR or CODEX_HOME
        QString home;      // the product's tool home named in it
        QList<StateEntry> entries;
    };
    static ToolState toolState(Tool tool, const QProcessEnvironment& environment);
    // What a boxed run of either tool may write: the tool homes, the cache, the user's sign-in files.
    static QStringList writablePaths(const QProcessEnvironment& environment);
    struct Install {
        QString executable;  // the path the tool is started by, its folder resolved
        // Links on the way, each with the resolved path of what it leads to.
        QList<std::pair<QString, QString>> links;
        QStringList paths;  // folders and files
    };
    static Install installPaths(const QString& binary, const QProcessEnvironment& environment);
};

}  // namespace orv
