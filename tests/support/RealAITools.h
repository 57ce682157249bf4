#pragma once
// The real AI command-line tools, as scripts/setup installs them once per machine: one project-local
// npm install (ORVENNA_AI_TOOLS_DIR, default /opt/orvenna-ai-tools) of the pinned Claude Code CLI and
// Codex CLI, started by node_modules/.bin/claude and node_modules/.bin/codex (Codex's platform
// package hoisted beside it). Tests that run them skip, saying so, only where they are not installed.
// Without a sign-in they answer that they are not logged in, which is what the tests look for.
//
// Also a Codex installed as "npm install -g --prefix ~/.local" lays it out, made in a home from that
// install: ~/.local/bin/codex leading to ~/.local/lib/node_modules/@openai/codex/bin/codex.js, the
// platform package in that package's own node_modules (hard links where the file system allows,
// else a link to the installed one).
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace orvtest {

class RealAITools {
public:
    static QString folder() {
        const QString named = qEnvironmentVariable("ORVENNA_AI_TOOLS_DIR");
        return named.isEmpty() ? QStringLiteral("/opt/orvenna-ai-tools") : named;
    }
    static QString claude() { return folder() + QStringLiteral("/node_modules/.bin/claude"); }
    static QString codex() { return folder() + QStringLiteral("/node_modules/.bin/codex"); }
    // Empty when both are installed; else why the test skips.
    static QString missing() {
        for (const QString& tool : {claude(), codex()})
            if (!QFileInfo(tool).isExecutable())
                return tool + QStringLiteral(" is not installed (scripts/setup installs it)");
        return {};
    }

    // The "--prefix ~/.local" layout in `home`; its ~/.local/bin/codex, or empty when it cannot be made.
    static QString globalCodexIn(const QString& home) {
        const QString packages = folder() + QStringLiteral("/node_modules/@openai");
        const QString installed = home + QStringLiteral("/.local/lib/node_modules/@openai/codex");
        const QString nested = installed + QStringLiteral("/node_modules/@openai");
        if (!QDir().mkpath(nested) || !QDir().mkpath(home + QStringLiteral("/.local/bin"))) return {};
        if (QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), packages + QStringLiteral("/codex/."), installed}) != 0)
            return {};
        const QString platform = nested + QStringLiteral("/codex-linux-x64");
        // Hard links fail across file systems and, for another user's files, where the kernel protects
        // them: then what they left goes and a link takes its place.
        if (QProcess::execute(
                QStringLiteral("cp"),
                {QStringLiteral("-al"), packages + QStringLiteral("/codex-linux-x64"), platform}) != 0 &&
            (!QDir(platform).removeRecursively() ||
             !QFile::link(packages + QStringLiteral("/codex-linux-x64"), platform)))
            return {};
        const QString tool = home + QStringLiteral("/.local/bin/codex");
        if (!QFile::link(QStringLiteral("../lib/node_modules/@openai/codex/bin/codex.js"), tool)) return {};
        return tool;
    }
};

}  // namespace orvtest
