#pragma once
// Runs the AI tools' own sign-in and status commands, which are written for a person at a terminal:
// with a time limit, collecting everything they print, reporting the first sign-in address as soon as
// it is printed. Two ways: over one plain pipe (status checks, the Codex CLI's sign-in) and under a
// pseudo-terminal of 200 rows by 1000 columns (the Claude Code CLI's sign-in). Both start in the home
// folder of the given environment, in a process group of their own; at the time limit the group gets
// SIGTERM and the output so far is answered (the last line the tool printed is logged then: a
// question the runner does not answer shows up there).
//
// Under the terminal only "press enter" prompts are answered (with one newline). Yes/no questions and
// "continue?" are left alone: answering them would accept whatever the tool offers.
//
// A sign-in address is an https address on a host other than localhost, 127.0.0.1 and ::1, followed by
// white space, found after terminal escape sequences are removed.
//
// Both block the calling thread for the run (call them on a worker); the handlers run on it too.
// Output is decoded as UTF-8 across reads, invalid bytes as U+FFFD, and bounded: past
// ChildProcess::outputLimitBytes the command is killed and what it printed so far is answered. A
// command that cannot start gives the empty text.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv {

class PTYRunner {
public:
    PTYRunner() = delete;

    // Standard output and error on one pipe, input /dev/null. `onOutput` gets the whole text so far
    // after each piece.
    static QString runPiped(const QString& executable, const QStringList& arguments,
                            const QProcessEnvironment& environment, double timeoutSeconds,
                            const std::function<void(const QString&)>& onOutput);
    // Input, output and error on a pseudo-terminal (TERM=xterm-256color unless set). `onURL` gets the
    // first sign-in address, once.
    static QString runInTerminal(const QString& executable, const QStringList& arguments,
                                 const QProcessEnvironment& environment, double timeoutSeconds,
                                 const std::function<void(const QString&)>& onURL);
    // The first sign-in address in terminal output, or none.
    static std::optional<QString> signInURL(const QString& text);
    // `text` without operating-system commands (ESC ] ... BEL or ESC \) and control sequences (ESC [ ...).
    static QString removingEscapes(const QString& text);
};

}  // namespace orv
