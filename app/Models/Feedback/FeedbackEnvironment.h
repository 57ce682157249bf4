#pragma once
// The facts that travel with every feedback submission and that the form shows as label and value
// rows: the build, this machine, the language, the appearance, what the user tracks, the AI tool
// chat would use, the background agent and the screen in front of the user.
//
// machine() reads the build's and this machine's own facts (any thread); the application fills the
// rest on the main thread from its stores, the agent client and the current main window. rows() is
// pure.
#include <QList>
#include <QString>
#include <optional>

namespace orv {

// Who a build is made for: the public, or people trying a beta.
enum class BuildAudience { publicRelease, beta };

struct FeedbackEnvironmentRow {
    QString label;
    QString value;
    bool operator==(const FeedbackEnvironmentRow&) const = default;
};

struct FeedbackEnvironment {
    // "1.4.2 (312)".
    QString appVersion;
    bool isDebugBuild = false;
    BuildAudience audience = BuildAudience::publicRelease;
    // The distribution's name and version and the kernel's, e.g. "Debian GNU/Linux 12 (bookworm),
    // kernel 6.1.0-18-amd64".
    QString osVersion;
    // The machine's maker and model from its firmware tables, or "unknown".
    QString hardwareModel;
    // "x86_64", "arm64", ...
    QString architecture;
    int processorCount = 0;
    quint64 memoryBytes = 0;
    // The first of the user's preferred languages ("en-US"), or "unknown".
    QString language;
    // The two-letter region of the user's locale, or "unknown".
    QString region;
    bool isDarkMode = false;
    int accountCount = 0;
    int appCount = 0;
    int demoAppCount = 0;
    // "Claude Code", "Codex" or "OpenRouter"; none when no AI tool is installed.
    std::optional<QString> aiBackend;
    // "Running (<agent version>)", "Not running: <reason>" or "Connecting".
    QString agent;
    // The privacy reference of the app selected in the current main window.
    std::optional<QString> viewingApp;
    // What the current main window shows.
    std::optional<QString> screen;

    bool operator==(const FeedbackEnvironment&) const = default;

    // The build's and this machine's facts; the others keep their start values.
    static FeedbackEnvironment machine();
    // The firmware's "<vendor> <product>" (from /sys/devices/virtual/dmi/id), or "unknown".
    static QString readHardwareModel(
        const QString& dmiFolder = QStringLiteral("/sys/devices/virtual/dmi/id"));

    // App, Linux, Computer, Language, Appearance, Accounts, Apps, AI, Background agent, and Viewing
    // and Screen when known.
    QList<FeedbackEnvironmentRow> rows() const;
};

}  // namespace orv
