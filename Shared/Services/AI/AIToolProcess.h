#pragma once
// One AI tool child process of a conversation, run by QProcess on the main thread: its own process
// group (so ending it also ends the MCP server and whatever else it started), the box of
// AIToolSandbox, SIGPIPE at its default, none of this process's descriptors above 2.
//
// start() is asynchronous: the box is made on a worker (the first box of a process may wait for
// bubblewrap's probe, and making one reads the tool's install and makes its state), and the process
// is started from the worker's answer on the main thread, never inline. Exactly one of two follows:
// the process runs (its events, then `terminated`), or `launchFailed` fires (the box could not be
// made or the program not started) and nothing else. What is written before the process runs is held
// and goes to it once it does; a terminate() before then stops it as soon as it runs. Standard output is
// framed into lines at "\n"; the complete lines of one read are read together (ToolOutputLine) and
// each that is a JSON object goes to handleLine(), in order; the text deltas of the lines of one read
// go out joined, as one textDelta event before the next event; standard error is collected
// as text (decoded incrementally, invalid bytes as U+FFFD). When the process has exited, the rest of
// its output is handled (a last line without "\n" is dropped) and `terminated` fires once with all of
// standard error.
//
// What is held is bounded by ChildProcess::outputLimitBytes: an unfinished output line, standard
// error, and the answer text of one turn (the textDelta events since the last turnCompleted). Past
// one of them the tool's group is stopped (SIGTERM, SIGKILL 5 seconds later), its further output is
// dropped and `event` reports turnFailed with AIOneShot::outputLimitMessage(); `terminated` still
// follows when it has exited.
//
// detach() silences the object for good: no `event`, no `terminated`, no `launchFailed`, and a line
// loop in progress stops. retire() detaches, sends SIGTERM to the tool (SIGKILL to the group 5
// seconds later if still running) and deletes the object once the process has ended (one still
// being launched is deleted when its box arrives, unstarted); it never blocks. Objects are made
// without a parent and end by retire() or, after `terminated` or `launchFailed`, deleteLater(). The
// box keeps the run's session for the conversation's next turn (a resumed one is the setup's
// resumeID); its folder and the registration of its launch go as soon as the process has ended, the
// session kept first; a retired
// process still running when the application object goes is killed then, and they go with it. In
// the bubblewrap box the SIGTERM goes to the tool's process group inside the box (bwrap passes no
// signal on), so the tool may end cleanly; the SIGKILL to bwrap's group ends the whole box.
//
// Main thread only.
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Model/AI/AIStreamEvent.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/ToolOutputLine.h"
#include "platform/LineBuffer.h"
#include "utils/CancelToken.h"

namespace orv {

class AIToolProcess : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString binary;
        QStringList arguments;
        QProcessEnvironment environment;
        QString workingDirectory;
        // Confine the tool where the kernel allows (its environment is the box's either way).
        bool sandbox = true;
        // How the tool starts the MCP server (its arguments carry it), for the box to show it.
        std::optional<MCPServerWiring::Launch> mcp;
        AIToolSandbox::Tool tool = AIToolSandbox::Tool::claude;
        // For the message when the tool goes past the output bound ("Claude Code").
        QString displayName;
        // The session the run resumes; the box keeps the session of every run for the next turn.
        std::optional<QString> resumeID;
    };

    // The setup of a tool given `mcpServer` (none: without it) with a fresh launch of it, which
    // `arguments` puts in the tool's arguments.
    static Setup launching(
        AIToolSandbox::Tool tool, QString displayName, QString binary, QString workingDirectory,
        QProcessEnvironment environment, bool sandbox, const std::optional<QString>& mcpServer,
        std::optional<QString> resumeID,
        const std::function<QStringList(const std::optional<MCPServerWiring::Launch>&)>& arguments);

    explicit AIToolProcess(Setup setup);
    ~AIToolProcess() override;

    // See the class comment; nothing logged when the launch fails.
    void start();
    // Being launched or running.
    bool isRunning() const;
    const QStringList& launchArguments() const { return m_setup.arguments; }

    void write(const QByteArray& bytes);
    void closeInput();
    // SIGTERM to the tool's process group, and SIGKILL to the whole group 5 seconds later if it
    // still runs.
    void terminate();
    void detach() { m_detached = true; }
    bool isDetached() const { return m_detached; }
    void retire();

    const QString& stderrText() const { return m_stderrText; }

Q_SIGNALS:
    void event(const orv::AIStreamEvent& event);
    void terminated(const QString& stderrText);
    void launchFailed();

protected:
    // One complete line of standard output that is a JSON object, read; valid during the call. Emits
    // through emitEvent().
    virtual void handleLine(const ToolOutputLine& line) = 0;
    // Emits unless detached (a text delta while lines are handled: with the read's next ones);
    // answers whether the object is still listened to afterwards.
    bool emitEvent(const AIStreamEvent& event);
    // Emits the string at `path` of `line` as a textDelta, as emitEvent() would; while lines are
    // handled it goes straight into the text held. False, and nothing emitted, when there is no
    // string there.
    bool emitText(const ToolOutputLine& line, ToolOutputLine::Path path);

private:
    enum class Phase { idle, launching, started, failed };

    // On the main thread, with the worker's box (none: it could not be made).
    void launch(std::optional<AIToolSandbox::Box> box);
    void processStarted();
    void failLaunch();
    bool processRunning() const;
    void readOutput();
    void readError();
    void processFinished();
    void handleLines(const QByteArray& bytes);
    // Past the bound: see the class comment.
    void stopForOutput(const QString& what);
    void killLater();
    bool send(const AIStreamEvent& event);
    // The text deltas held, as one; whether the object is still listened to.
    bool sendHeldText();

    Setup m_setup;
    QProcess* m_process;
    LineBuffer m_lines;
    ToolOutputLine m_reader;
    // While m_reader reads a read's lines (a listener's event loop may bring the next read).
    bool m_reading = false;
    QStringDecoder m_errorDecoder{QStringDecoder::Utf8};
    QString m_stderrText;
    qsizetype m_stderrBytes = 0;
    qsizetype m_turnTextBytes = 0;
    // While a read's lines are handled: the text of their deltas so far.
    bool m_holdingText = false;
    bool m_heldAny = false;
    QString m_heldText;
    bool m_detached = false;
    bool m_retired = false;
    bool m_stoppedForOutput = false;
    Phase m_phase = Phase::idle;
    // Until the process runs: input to write, whether to close it then, whether to stop it.
    QByteArray m_heldInput;
    bool m_closeInputWhenStarted = false;
    bool m_terminateWhenStarted = false;
    bool m_killScheduled = false;
    AIToolSandbox::Box m_box;
    // The box being made on a worker; cancelled with the object (a retired one still takes its box, to
    // go with it).
    qsw::CancelToken m_making;
};

}  // namespace orv
