#pragma once
// What an AI tool's child process may read when the kernel has Landlock: review and listing text
// reaches the model, so a prompt planted there must not be able to make the tool read the user's
// other files (SSH keys, other tools' credentials). Everything the tool and what it starts (node, the
// MCP server) need stays readable:
//   - its working folder;
//   - its install: the folder of the executable as found, the folder of the file it resolves to, and
//     that file's package (the folder with the package.json, at most one level up), the "node" it
//     runs on (the first one on the child's PATH) and that file's folder;
//   - its own configuration and sessions: ~/.claude, ~/.claude.json, ~/.codex, CODEX_HOME and
//     CLAUDE_CONFIG_DIR when set;
//   - this product's data folder, programs, settings folder and runtime folder, and the folder of the
//     MCP server the tool is given (the server runs under the same rules);
//   - the system: /usr, /lib*, /bin, /sbin, /etc, /opt, /proc, /sys, /dev, /run, /nix, /snap and the
//     temporary folders (/tmp, /var/tmp, TMPDIR).
// Writing is not restricted here (the tools run with their write tools off or read-only).
// Any thread.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/FileReadSandbox.h"

namespace orv {

class AIToolSandbox {
public:
    AIToolSandbox() = delete;

    static QStringList readablePaths(const QString& binary, const QString& workingDirectory,
                                     const QProcessEnvironment& environment,
                                     const std::optional<QString>& mcpServer);
    // The sandbox over readablePaths, or none without Landlock (logged once per process).
    static std::shared_ptr<const FileReadSandbox> make(const QString& binary, const QString& workingDirectory,
                                                       const QProcessEnvironment& environment,
                                                       const std::optional<QString>& mcpServer);
};

}  // namespace orv
