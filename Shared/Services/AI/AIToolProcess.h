#pragma once
// One AI tool child process of a conversation, run by QProcess on the main thread: its own process
// group (so ending it also ends the MCP server and whatever else it started), the file-read sandbox
// where the kernel has Landlock, SIGPIPE at its default. Standard output is framed into lines at
// "\n" and each complete line goes to handleLine(); standard error is collected as text (decoded
// incrementally, invalid bytes as U+FFFD). When the process has exited, the rest of its output is
// handled (a last line without "\n" is dropped) and `terminated` fires once with all of standard
// error.
//
// detach() silences the object for good: no `event`, no `terminated`, and a line loop in progress
// stops. retire() detaches, sends SIGTERM to the group (SIGKILL 5 seconds later if still running) and
// deletes the object once the process has ended; it never blocks. Objects are made without a parent
// and end by retire() or, after `terminated`, deleteLater().
//
// Main thread only.
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <memory>
#include <optional>

#include "Model/AI/AIStreamEvent.h"
#include "platform/FileReadSandbox.h"
#include "platform/LineBuffer.h"

namespace orv {

class AIToolProcess : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString binary;
        QStringList arguments;
        QProcessEnvironment environment;
        QString workingDirectory;
        bool sandbox = true;
        // The MCP server the tool is given (readable under the sandbox).
        std::optional<QString> mcpServer;
    };

    explicit AIToolProcess(Setup setup);
    ~AIToolProcess() override;

    // Launches; false (nothing logged) when it cannot.
    bool start();
    bool isRunning() const;
    qint64 processID() const;
    const QStringList& launchArguments() const { return m_setup.arguments; }

    void write(const QByteArray& bytes);
    void closeInput();
    // SIGTERM to the process group.
    void terminate();
    void detach() { m_detached = true; }
    bool isDetached() const { return m_detached; }
    void retire();

    const QString& stderrText() const { return m_stderrText; }

Q_SIGNALS:
    void event(const orv::AIStreamEvent& event);
    void terminated(const QString& stderrText);

protected:
    // One complete line of standard output (without "\n"); emits through emitEvent().
    virtual void handleLine(const QByteArray& line) = 0;
    // Emits unless detached; answers whether the object is still listened to afterwards.
    bool emitEvent(const AIStreamEvent& event);

private:
    void readOutput();
    void readError();
    void processFinished();
    void handleLines(const QByteArray& bytes);

    Setup m_setup;
    QProcess* m_process;
    LineBuffer m_lines;
    QStringDecoder m_errorDecoder{QStringDecoder::Utf8};
    QString m_stderrText;
    bool m_detached = false;
    bool m_retired = false;
    std::shared_ptr<const FileReadSandbox> m_sandbox;
};

}  // namespace orv
