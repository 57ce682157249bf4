#pragma once
// The box an AI tool's child process runs in. Review and listing text reaches the model, so a prompt
// planted there must not be able to make the tool read the user's other files (SSH keys, other tools'
// credentials), change this product's data or what runs at login, or reach the user's keyring, while
// the tool itself keeps working.
//
// Reading (Landlock) only beneath:
//   - its working folder;
//   - its install: the folder of the executable as found, the folder of the file it resolves to, and
//     that file's package (the folder with the package.json, at most one level up), the "node" it
//     runs on (the first one on the child's PATH) and that file's folder;
//   - its own configuration, sessions and caches: ~/.claude, ~/.claude.json, ~/.codex, ~/.cache
//     (XDG_CACHE_HOME), CODEX_HOME and CLAUDE_CONFIG_DIR when set;
//   - this product's data folder, programs, settings folder and runtime folder, and the folder of the
//     MCP server the tool is given (the server runs under the same rules);
//   - the system: /usr, /lib*, /bin, /sbin, /etc, /opt, /proc, /sys, /dev, /run, /nix, /snap and the
//     temporary folders (/tmp, /var/tmp, TMPDIR), its runtime folder.
// Writing (Landlock) only beneath: the home folder, the working folder, the temporary folders, its
// runtime folder, CODEX_HOME, CLAUDE_CONFIG_DIR and XDG_CACHE_HOME, /dev and /proc.
// Never changed, even there (its own mount namespace, see MountNamespaceBox): protectedPaths(), that
// is this product's data folder, settings folder and programs, and the login start-up: the shell
// start-up files in the home folder, XDG autostart entries, systemd user units (configuration and
// data folders), environment.d, fish's configuration and KDE's start-up scripts. One of these that is
// missing cannot be made for real: the folder that would hold it is a stand-in whose new names are
// thrown away with the run (the top of the home folder, most often).
// Out of reach: the user's runtime folder ($XDG_RUNTIME_DIR: the session bus, the keyring's, the
// desktop's and gpg-agent's sockets) shows only this product's runtime folder, read-only (the MCP
// server reaches the agent there); the session bus socket that DBUS_SESSION_BUS_ADDRESS names is
// covered; abstract sockets made outside the box are refused where Landlock can (version 6).
// Environment: no DBUS_SESSION_BUS_ADDRESS; XDG_RUNTIME_DIR is a fresh private folder of the run
// (its runtime folder), holding only a link "Orvenna" to this product's runtime folder.
//
// A kernel without Landlock or a system without user namespaces runs the tool without that part (each
// logged once per process); the environment is always the box's.
//
// Any thread.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/ChildBox.h"
#include "platform/ScratchFolder.h"

namespace orv {

class AIToolSandbox {
public:
    AIToolSandbox() = delete;

    static QStringList readablePaths(const QString& binary, const QString& workingDirectory,
                                     const QProcessEnvironment& environment,
                                     const std::optional<QString>& mcpServer);
    static QStringList writablePaths(const QString& workingDirectory, const QProcessEnvironment& environment);
    static QStringList protectedPaths(const QProcessEnvironment& environment);

    // One run's box. Holding it keeps the run's runtime folder, removed when the last copy goes (after
    // the tool has ended).
    struct Box {
        QProcessEnvironment environment;
        // Nothing without `confine`.
        std::shared_ptr<const ChildBox> confinement;
        std::shared_ptr<const ScratchFolder> runtimeFolder;
    };

    // `environment`: the tool's environment as it would be without a box. Throws ChildProcessError
    // when the runtime folder cannot be made.
    static Box make(const QString& binary, const QString& workingDirectory,
                    const QProcessEnvironment& environment, const std::optional<QString>& mcpServer,
                    bool confine);
};

}  // namespace orv
