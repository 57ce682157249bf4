#pragma once
// Where the three executables live. They are built and installed side by side (the "bundle"), and
// each program finds the others next to its own executable, never through PATH.
#include <QString>

namespace orv {

class ProgramBundle {
public:
    static constexpr const char* applicationName = "Orvenna";
    static constexpr const char* agentName = "OrvennaAgent";
    static constexpr const char* mcpName = "orvenna-mcp";

    // The folder of the running executable (resolved, without symlinks).
    static QString bundleDirectory();
    // The absolute path of a sibling executable by name, e.g. sibling("orvenna-mcp").
    static QString sibling(const QString& executableName);
};

}  // namespace orv
