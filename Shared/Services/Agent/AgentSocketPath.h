#pragma once
// Where the agent listens: "com.quistralworks.OrvennaAgent.xpc" in the product's runtime folder
// (AppEnvironment::runtimeFolderURL()). The folder is private to the user (0700) whatever the umask,
// is never a link and belongs to us, so only our own processes can reach the socket before the peer
// check even runs.
#include <QString>

namespace orv {

class AgentSocketPath {
public:
    AgentSocketPath() = delete;

    static constexpr const char* serviceName = "com.quistralworks.OrvennaAgent.xpc";
    // The file in the data folder that the agent serving that folder holds locked while it runs.
    static constexpr const char* dataFolderLockName = "com.quistralworks.OrvennaAgent.lock";

    static QString runtimeFolder();
    static QString socketPath();

    // Makes `folder` (and its missing parents) and leaves it mode 0700. Fails, with the reason, when
    // it is a link, is not a folder, belongs to another user, or its mode cannot be set.
    static bool preparePrivateFolder(const QString& folder, QString* error);
};

}  // namespace orv
