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
//   - its own state, read-write: a tool home of the run's own, made anew in the run's folder for each run
//     and gone with it (toolState(): "<run folder>/claude" or ".../codex"), named to the tool in
//     CLAUDE_CONFIG_DIR or CODEX_HOME, so that nothing one run writes there (an instruction, a setting,
//     an agent, a skill, a command, a hook, a plugin, a prompt, a server) reaches a later run; for the
//     Claude Code CLI also its cache "claude-cli-nodejs" in $XDG_CACHE_HOME (~/.cache) where that folder
//     exists. Of what a run wrote there only a chat's session comes again, into the run that resumes
//     it: the product keeps the sessions in its store of the tool's ($XDG_STATE_HOME/Orvenna/tools/
//     claude or .../codex, ~/.local/state by default; AIToolSessions), which no run sees. In the tool
//     home, of the user's own state (CLAUDE_CONFIG_DIR or ~/.claude, CODEX_HOME or ~/.codex): a copy of
//     the sign-in (.credentials.json, auth.json), a plain file of the tool home's own, so that the tool's
//     temporary file and rename and its lock beside the file work in either box, kept in step with the
//     user's while the run lasts and once more when it has ended, before the tool home goes
//     (AIToolSignIn: a refresh goes back under the tool's own lock, only over the file it was copied
//     from and only for the same account; a refresh the user's own tool makes meanwhile comes in), and
//     the settings and standing instructions (settings.json and CLAUDE.md, config.toml and AGENTS.md)
//     read-only, empty ones where the user has none. Nothing else of the user's state is there: what
//     the tool writes in
//     the box (a hook, an MCP server, an instruction, a program) is never read by the user's own tool
//     nor by this product's unboxed runs (the sign-in and its check, the model lists), and the binary
//     search never answers a path beneath writablePaths();
//   - the folder named in ORVENNA_AI_TOOLS_SHARED_FOLDER, read-write, where one is named (the tests'
//     stand-in tools keep their scenario and log there);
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
// and runtime folder ("tmp" in the run's folder), its own state (its tool home holds links to the
// user's settings and the empty ones the box would show there, and its copy of the sign-in) and those
// devices
// (nothing of /proc, where Landlock cannot tell a process's own entries from another's; not /dev/shm,
// where a file would outlive the run), execute only beneath its install and the system folders that
// hold programs (/usr, /lib*, /bin, /sbin, /nix) and, of this product's programs, only the MCP server
// (the programs' folder gets no execute right even where it lies in one of those folders or is the
// install's own; of what it can write only an install inside its own state gets one), and (Landlock 9)
// connect by path only to the agent's socket; the scopes as above.
// The MCP server's executable keeps that box (BoxKeeper: "orvenna-mcp --keep-box", started in the tool's
// place, the ruleset handed down as a descriptor): with a system-call filter for what Landlock has no right
// for (changes of mode, owner, times and extended attributes, ACLs among them, made only on what the tool
// may write; changes of another process's limits, priorities, scheduling and I/O priority, kernel keyrings
// and System V IPC, refused; the tool's connections and sends, made by the keeper to any address but this
// computer's own and a local name server's port 53, as in bubblewrap's box on the computer's network; Unix
// sockets at every version, since the keeper connects outside the tool's domain, the MCP server handed
// one connected to the agent; signals out and SIGIO owners before Landlock 6; truncating before Landlock 3:
// all in platform/SystemCallFilter.h), and as the run's subreaper it ends every process of the run with the
// tool, a stop or the end of the program that started it. Without that executable such runs fail to start.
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
// install, makes its state (copying in the session it resumes) and registers its launch with the agent.
// Letting go of the last copy of a Box (Box::held) blocks briefly on the thread that does it: a chat's
// sessions go back to the store, a refreshed sign-in to the user (Landlock alone), the run's folder is
// removed. A run that resumes a session a chat's earlier run of this process still holds (a Claude
// Code run being stopped, a Codex run lingering after its turn) takes it from that run's tool home.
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
        // Without it: whether bubblewrap is installed (the system refused it), and then the change of
        // the system's setting that refuses it user namespaces, where it is one of those users meet
        // ("set kernel.unprivileged_userns_clone to 1"; empty when not known).
        bool bubblewrapInstalled = false;
        QString userNamespaceChange = {};
    };
    // The box confined runs get on this computer.
    static Status status();
    // What Settings › Agents says of it, in short sentences: what the tools can reach, and how to get
    // the full box; without a box, that choosing "None" keeps them off.
    static QString statusText(const Status& status);
    // The change userNamespaceChange names, read from the system's settings under `sysctl` (/proc/sys).
    static QString userNamespaceChange(const QString& sysctl = QStringLiteral("/proc/sys"));

    struct Request {
        Tool tool = Tool::claude;
        QString binary;
        QStringList arguments;
        QString workingDirectory;
        // The tool's environment as it would be without a box.
        QProcessEnvironment environment;
        std::optional<MCPServerWiring::Launch> mcp;
        // A chat's run: its session is kept for the chat's next turn, which resumes it by `resumeID`
        // (AIToolSessions). Other runs keep nothing.
        bool keepsSession = false;
        std::optional<QString> resumeID;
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
        // The run's folder (its tool home among them) and the registration of its launch, which go
        // when the last copy goes (after the tool has ended), a chat's sessions kept first.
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
        // The product's store of the tool's sessions: $XDG_STATE_HOME/Orvenna/tools/claude or .../codex.
        QString store;
        // The tool home named in `variable`: the run's own, `home` as given (the store without one).
        QString home;
        // Its own folders (the tool home, the cache), then the user's files shown in the tool home.
        QList<StateEntry> entries;
    };
    static ToolState toolState(Tool tool, const QProcessEnvironment& environment, const QString& home = {});
    // What the tools' boxed runs may write, or wrote in a product of old, or have written for them: the
    // stores, the cache, the user's sign-in files (where a refresh goes back).
    static QStringList writablePaths(const QProcessEnvironment& environment);
    // A folder (an absolute path) every boxed run sees read-write at its path: the tests' stand-in
    // tools keep their scenario and log there.
    static constexpr const char* sharedFolderVariable = "ORVENNA_AI_TOOLS_SHARED_FOLDER";
    struct Install {
        QString executable;  // the path the tool is started by, its folder resolved
        // Links on the way, each with the resolved path of what it leads to.
        QList<std::pair<QString, QString>> links;
        QStringList paths;  // folders and files
    };
    static Install installPaths(const QString& binary, const QProcessEnvironment& environment);
};

}  // namespace orv
