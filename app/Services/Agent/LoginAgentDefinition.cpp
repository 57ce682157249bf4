#include "app/Services/Agent/LoginAgentDefinition.h"

namespace orv {

namespace {

bool writable(const QString& path) {
    if (!path.startsWith(u'/')) return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

}  // namespace

std::optional<QString> LoginAgentDefinition::systemdQuoted(const QString& executable) {
    if (!writable(executable)) return std::nullopt;
    // systemd refuses an executable whose name holds a quote or a backslash, however quoted.
    for (const QChar c : executable)
        if (c == u'"' || c == u'\'' || c == u'\\') return std::nullopt;
    QString quoted;
    quoted.reserve(executable.size() + 8);
    quoted += u'"';
    for (const QChar c : executable) {
        // "%%" is a literal percent sign. A "$" stays as it is: the executable's name is never
        // expanded (only the arguments after it are, where "$$" would stand for one "$").
        if (c == u'%') quoted += c;
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

std::optional<QString> LoginAgentDefinition::desktopExecQuoted(const QString& argument) {
    if (!writable(argument)) return std::nullopt;
    // Inside the Exec key's quotes, '"', '`', '$' and '\' take a backslash; a literal '%' is "%%".
    QString exec;
    exec += u'"';
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            exec += u'\\';
        else if (c == u'%')
            exec += u'%';
        exec += c;
    }
    exec += u'"';
    // The key's value is a string value, whose own escape character is the backslash.
    QString value;
    for (const QChar c : exec) {
        if (c == u'\\') value += u'\\';
        value += c;
    }
    return value;
}

std::optional<QByteArray> LoginAgentDefinition::filled(const QString& text,
                                                       const std::optional<QString>& exec) {
    if (!exec) return std::nullopt;
    return QString(text).arg(*exec).toUtf8();
}

std::optional<QByteArray> LoginAgentDefinition::systemdUnit(const QString& agentPath) {
    return filled(QStringLiteral("[Unit]\n"
                                 "Description=Orvenna background agent\n"
                                 "\n"
                                 "[Service]\n"
                                 "Type=simple\n"
                                 "ExecStart=%1\n"
                                 "Restart=on-failure\n"
                                 "\n"
                                 "[Install]\n"
                                 "WantedBy=default.target\n"),
                  systemdQuoted(agentPath));
}

std::optional<QByteArray> LoginAgentDefinition::autostartEntry(const QString& agentPath) {
    return filled(QStringLiteral("[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Orvenna Agent\n"
                                 "Comment=Keeps Orvenna’s App Store data up to date\n"
                                 "Exec=%1\n"
                                 "Terminal=false\n"
                                 "NoDisplay=true\n"
                                 "X-GNOME-Autostart-enabled=true\n"),
                  desktopExecQuoted(agentPath));
}

}  // namespace orv
