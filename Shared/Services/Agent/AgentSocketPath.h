#pragma once
// Where the agent of a data folder listens: "com.quistralworks.OrvennaAgent-<digest>.xpc" in the
// product's runtime folder (AppEnvironment::runtimeFolderURL()), <digest> naming the data folder as
// the agent's runtime lock does, so agents of two data folders in one session (a demo or fixture
// folder beside the default one) each have a socket of their own and a client reaches the agent of
// its own folder. The folder is private to the user (0700) whatever the umask, is never a link and
// belongs to us, so only our own processes can reach the socket before the peer check even runs.
#include <QString>

namespace orv {

class AgentSocketPath {
public:
    AgentSocketPath() = delete;

    static constexpr const char* serviceName = "com.quistralworks.OrvennaAgent";
    // The file in the data folder that the agent serving that folder holds locked while it runs.
    static constexpr const char* dataFolderLockName = "com.quistralworks.OrvennaAgent.lock";

    static QString runtimeFolder();
    // The socket of this process's data folder (AppEnvironment::dataRootURL()) in its runtime folder.
    static QString socketPath();
    static QString socketPath(const QString& runtimeFolder, const QString& dataRoot);

    // 16 hex digits of the SHA-256 of the data folder's resolved path: two spellings of one folder
    // (a link, a trailing slash) give the same digest.
    static QString dataFolderDigest(const QString& dataRoot);
    // The data folder as the kernel finds it (its absolute, cleaned path when it does not exist).
    static QString resolvedDataRoot(const QString& dataRoot);

    // Makes `folder` (and its missing parents) and leaves it mode 0700. Fails, with the reason, when
    // it is a link, is not a folder, belongs to another user, or its mode cannot be set.
    static bool preparePrivateFolder(const QString& folder, QString* error);
};

}  // namespace orv
