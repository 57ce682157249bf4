#pragma once
// The texts with which the agent is made to start at login: a systemd user service unit, or an XDG
// autostart desktop entry where no user service manager runs. Both name the agent executable of the
// running bundle; its path is quoted by the rules of each format (systemd's command-line quoting with
// "%" doubled; the Desktop Entry "Exec" quoting, whose backslashes are then escaped again as a string
// value), so a path with blanks, "$" or "%" starts the right file. systemd takes no executable whose
// path holds a quote or a backslash: such a path has no unit, and the autostart entry stands in.
//
// Pure; any thread.
#include <QByteArray>
#include <QString>
#include <optional>

namespace orv {

class LoginAgentDefinition {
public:
    LoginAgentDefinition() = delete;

    // The unit and entry names, for the service and its development variant.
    static constexpr const char* serviceName = "com.quistralworks.OrvennaAgent";
    static constexpr const char* alternateServiceName = "com.quistralworks.OrvennaAgent.Debug";

    // Nothing when the path cannot be written in the format: it is not absolute, or holds a line
    // break or another control character (or, for the unit, a quote or a backslash).
    static std::optional<QByteArray> systemdUnit(const QString& agentPath);
    static std::optional<QByteArray> autostartEntry(const QString& agentPath);

    // The executable quoted as the first word of a systemd "ExecStart=" line.
    static std::optional<QString> systemdQuoted(const QString& executable);
    // One argument quoted for a Desktop Entry "Exec" key, as it appears in the file.
    static std::optional<QString> desktopExecQuoted(const QString& argument);
    // `text` with its "%1" replaced by the quoted executable, as UTF-8; nothing without one.
    static std::optional<QByteArray> filled(const QString& text, const std::optional<QString>& exec);
};

}  // namespace orv
