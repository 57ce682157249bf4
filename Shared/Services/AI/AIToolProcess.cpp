#include "Services/AI/AIToolProcess.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVarLengthArray>
#include <utility>

#include "Services/AI/AIOneShot.h"
#include "platform/AppLog.h"
#include "platform/ChildProcess.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr int kKillAfterMs = 5000;
// How long a killed run may take to end: the kernel's part only.
constexpr int kReapAfterKillMs = 5000;

// Retired objects whose process has not ended yet: nothing else holds them.
QSet<AIToolProcess*>& lingering() {
    static QSet<AIToolProcess*> processes;
    return processes;
}

// Runs as the application object goes: what is still running would otherwise outlive the program
// with its runtime folder left behind.
void endLingering() {
    const QSet<AIToolProcess*> processes = std::exchange(lingering(), {});
    for (AIToolProcess* process : processes) delete process;
}

}  // namespace

AIToolProcess::Setup AIToolProcess::launching(
    AIToolSandbox::Tool tool, QString displayName, QString binary, QString workingDirectory,
    QProcessEnvironment environment, bool sandbox, const std::optional<QString>& mcpServer,
    std::optional<QString> resumeID,
    const std::function<QStringList(const std::optional<MCPServerWiring::Launch>&)>& arguments) {
    std::optional<MCPServerWiring::Launch> launch;
    if (mcpServer) launch = MCPServerWiring::launch(*mcpServer);
    return {std::move(binary),
            arguments(launch),
            std::move(environment),
            std::move(workingDirectory),
            sandbox,
            launch,
            tool,
            std::move(displayName),
            std::move(resumeID)};
}

AIToolProcess::AIToolProcess(Setup setup)
    : m_setup(std::move(setup)), m_process(new QProcess(this)), m_lines(ChildProcess::outputLimitBytes) {
    connect(m_process, &QProcess::readyReadStandardOutput, this, &AIToolProcess::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &AIToolProcess::readError);
    connect(m_process, &QProcess::finished, this, &AIToolProcess::processFinished);
    connect(m_process, &QProcess::started, this, &AIToolProcess::processStarted);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) failLaunch();
    });
}

AIToolProcess::~AIToolProcess() {
    m_making.cancel();
    lingering().remove(this);
    // Only reached with a running process when the program ends: take the group down with it, and
    // wait for its end here, so the process is reaped rather than left running under a QProcess
    // that goes.
    if (processRunning() && m_process->processId() > 0) {
        ::kill(-pid_t(m_process->processId()), SIGKILL);
        // Nothing it still says reaches this half-destroyed object.
        m_process->disconnect(this);
        m_process->waitForFinished(kReapAfterKillMs);
    }
}

void AIToolProcess::start() {
    if (m_phase != Phase::idle) return;
    m_phase = Phase::launching;
    AIToolSandbox::Request request;
    request.tool = m_setup.tool;
    request.binary = m_setup.binary;
    request.arguments = m_setup.arguments;
    request.workingDirectory = m_setup.workingDirectory;
    request.environment = m_setup.environment;
    request.mcp = m_setup.mcp;
    request.confine = m_setup.sandbox;
    request.keepsSession = true;
    request.resumeID = m_setup.resumeID;
    qsw::runOnWorker<std::optional<AIToolSandbox::Box>>(
        this, m_making,
        [request = std::move(request)]() -> std::optional<AIToolSandbox::Box> {
            try {
                return AIToolSandbox::make(request);
            } catch (const std::exception& error) {
                ORV_LOG(QStringLiteral("AI: the tool's box could not be made: %1").arg(qsw::describe(error)));
                return std::nullopt;
            }
        },
        [this](qsw::WorkerOutcome<std::optional<AIToolSandbox::Box>> made) {
            std::optional<AIToolSandbox::Box> box;
            if (made.value) box = std::move(*made.value);
            launch(std::move(box));
        });
}

void AIToolProcess::launch(std::optional<AIToolSandbox::Box> box) {
    if (m_retired) {
        // Nothing was started; the box goes with this call.
        deleteLater();
        return;
    }
    if (!box) return failLaunch();
    m_box = std::move(*box);
    m_process->setProgram(m_box.program);
    m_process->setArguments(m_box.arguments);
    m_process->setProcessEnvironment(m_box.environment);
    m_process->setWorkingDirectory(m_setup.workingDirectory);
    const std::shared_ptr<const ChildBox> confinement = m_box.confinement;
    // Between fork and exec: only async-signal-safe calls.
    m_process->setChildProcessModifier([confinement] {
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL);
        if (ChildProcess::enterBox(confinement.get()) != 0) ::_exit(127);
    });
    m_process->start(QIODevice::ReadWrite);
    // Forked by now: the child holds its own copy of what the box passes it.
    m_box.started(pid_t(m_process->processId()));
}

void AIToolProcess::processStarted() {
    m_phase = Phase::started;
    if (!m_heldInput.isEmpty()) m_process->write(std::exchange(m_heldInput, QByteArray()));
    if (m_closeInputWhenStarted) m_process->closeWriteChannel();
    if (m_terminateWhenStarted) terminate();
}

void AIToolProcess::failLaunch() {
    m_phase = Phase::failed;
    m_box.held.reset();
    if (m_retired) {
        deleteLater();
        return;
    }
    if (!m_detached) Q_EMIT launchFailed();
}

bool AIToolProcess::processRunning() const {
    return m_process->state() != QProcess::NotRunning;
}

bool AIToolProcess::isRunning() const {
    return m_phase == Phase::launching || processRunning();
}

void AIToolProcess::write(const QByteArray& bytes) {
    if (m_phase == Phase::launching || m_process->state() == QProcess::Starting)
        m_heldInput += bytes;
    else if (m_process->state() == QProcess::Running)
        m_process->write(bytes);
}

void AIToolProcess::closeInput() {
    if (m_phase == Phase::launching || m_process->state() == QProcess::Starting)
        m_closeInputWhenStarted = true;
    else
        m_process->closeWriteChannel();
}

void AIToolProcess::terminate() {
    if (m_phase == Phase::launching || m_process->state() == QProcess::Starting) {
        m_terminateWhenStarted = true;
        return;
    }
    if (!processRunning() || m_process->processId() <= 0) return;
    if (!m_box.signalTool(SIGTERM)) ::kill(-pid_t(m_process->processId()), SIGTERM);
    // Inside bubblewrap the signal reaches the tool alone: one that ignores it still ends.
    killLater();
}

void AIToolProcess::retire() {
    detach();
    if (m_retired) return;
    m_retired = true;
    // Deleted when its box arrives (launch()).
    if (m_phase == Phase::launching) return;
    if (!processRunning()) {
        // Never started, or ended: its runtime folder has gone already.
        deleteLater();
        return;
    }
    static const bool routineAdded = (qAddPostRoutine(endLingering), true);
    Q_UNUSED(routineAdded);
    lingering().insert(this);
    terminate();
}

void AIToolProcess::killLater() {
    if (std::exchange(m_killScheduled, true)) return;
    QTimer::singleShot(kKillAfterMs, this, [this] {
        if (processRunning() && m_process->processId() > 0) ::kill(-pid_t(m_process->processId()), SIGKILL);
    });
}

void AIToolProcess::stopForOutput(const QString& what) {
    if (m_stoppedForOutput) return;
    // The answer up to the bound goes out before the turn fails.
    if (!sendHeldText()) return;
    m_stoppedForOutput = true;
    ORV_LOG(QStringLiteral("AI/chat: %1 went past %2 bytes of %3; stopped")
                .arg(m_setup.displayName)
                .arg(ChildProcess::outputLimitBytes)
                .arg(what));
    terminate();
    emitEvent(AIStreamEvent::turnFailedEvent(AIOneShot::outputLimitMessage(m_setup.displayName)));
}

bool AIToolProcess::emitEvent(const AIStreamEvent& streamEvent) {
    if (m_detached) return false;
    if (streamEvent.kind == AIStreamEvent::Kind::textDelta) {
        // The answer is held whole by whoever listens: bounded per turn.
        m_turnTextBytes += streamEvent.text.size() * qsizetype(sizeof(QChar));
        if (m_turnTextBytes > ChildProcess::outputLimitBytes) {
            stopForOutput(QStringLiteral("answer text in one turn"));
            return false;
        }
        if (m_holdingText) {
            m_heldText += streamEvent.text;
            m_heldAny = true;
            return true;
        }
    }
    if (!sendHeldText()) return false;
    if (streamEvent.kind == AIStreamEvent::Kind::turnCompleted) m_turnTextBytes = 0;
    return send(streamEvent);
}

bool AIToolProcess::emitText(const ToolOutputLine& line, ToolOutputLine::Path path) {
    if (!m_holdingText || m_detached) {
        std::optional<QString> text = line.string(path);
        if (!text) return false;
        emitEvent(AIStreamEvent::textDeltaEvent(std::move(*text)));
        return true;
    }
    const qsizetype held = m_heldText.size();
    if (!line.appendString(path, m_heldText)) return false;
    m_turnTextBytes += (m_heldText.size() - held) * qsizetype(sizeof(QChar));
    if (m_turnTextBytes > ChildProcess::outputLimitBytes) {
        m_heldText.truncate(held);
        stopForOutput(QStringLiteral("answer text in one turn"));
        return true;
    }
    m_heldAny = true;
    return true;
}

bool AIToolProcess::send(const AIStreamEvent& streamEvent) {
    QPointer<AIToolProcess> self(this);
    Q_EMIT event(streamEvent);
    return self && !m_detached && !m_stoppedForOutput;
}

bool AIToolProcess::sendHeldText() {
    if (!std::exchange(m_heldAny, false)) return true;
    return send(AIStreamEvent::textDeltaEvent(std::exchange(m_heldText, QString())));
}

void AIToolProcess::handleLines(const QByteArray& bytes) {
    // All lines of the read are framed before the first is handled, as views into `bytes` (but one
    // begun in an earlier read): a listener may run an event loop that reads on meanwhile, and what
    // is held must then be the rest after these bytes.
    QByteArray joined;
    QVarLengthArray<QByteArrayView, 512> lines;
    bool joins = m_lines.pendingBytes() > 0;
    m_lines.append(QByteArrayView(bytes), [&](QByteArrayView line) {
        if (std::exchange(joins, false)) {
            joined = line.toByteArray();
            line = joined;
        }
        lines.append(line);
        return true;
    });
    // The text of the read's lines goes out as one delta, before the next event of another kind: a
    // delta a line would cost two signals and the listeners' work for each few words.
    const bool holding = std::exchange(m_holdingText, true);
    std::optional<ToolOutputLine> nested;
    ToolOutputLine& reader = std::exchange(m_reading, true) ? nested.emplace() : m_reader;
    reader.readLines(std::span<const QByteArrayView>(lines.data(), size_t(lines.size())),
                     [&](qsizetype, bool isObject) {
                         if (isObject) handleLine(reader);
                         return !m_detached && !m_stoppedForOutput;
                     });
    if (!nested) m_reading = false;
    m_holdingText = holding;
    if (m_detached || m_stoppedForOutput) {
        m_heldText.clear();
        m_heldAny = false;
        return;
    }
    if (!sendHeldText()) return;
    if (m_lines.overflowed()) stopForOutput(QStringLiteral("an unfinished output line"));
}

void AIToolProcess::readOutput() {
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (!bytes.isEmpty() && !m_detached && !m_stoppedForOutput) handleLines(bytes);
}

void AIToolProcess::readError() {
    const QByteArray bytes = m_process->readAllStandardError();
    if (m_stoppedForOutput) return;
    m_stderrBytes += bytes.size();
    if (m_stderrBytes > ChildProcess::outputLimitBytes)
        return stopForOutput(QStringLiteral("standard error"));
    m_stderrText += m_errorDecoder.decode(bytes);
}

void AIToolProcess::processFinished() {
    readOutput();
    readError();
    m_box.held.reset();
    if (m_retired) {
        lingering().remove(this);
        deleteLater();
        return;
    }
    if (m_detached) return;
    Q_EMIT terminated(m_stderrText);
}

}  // namespace orv
