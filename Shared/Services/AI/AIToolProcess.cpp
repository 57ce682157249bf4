#include "Services/AI/AIToolProcess.h"

#include <signal.h>
#include <unistd.h>

#include <QPointer>
#include <QTimer>

#include "Services/AI/AIToolSandbox.h"

namespace orv {

namespace {

// The longest unfinished output line held; a longer one is skipped whole.
constexpr qsizetype kToolOutputMaxLineBytes = qsizetype(64) * 1024 * 1024;
constexpr int kKillAfterMs = 5000;

}  // namespace

AIToolProcess::AIToolProcess(Setup setup)
    : m_setup(std::move(setup)), m_process(new QProcess(this)), m_lines(kToolOutputMaxLineBytes) {
    m_lines.setSkipOverflow(true);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &AIToolProcess::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &AIToolProcess::readError);
    connect(m_process, &QProcess::finished, this, &AIToolProcess::processFinished);
}

AIToolProcess::~AIToolProcess() {
    // Only reached with a running process when the program ends: take the group down with it.
    if (isRunning()) ::kill(-pid_t(m_process->processId()), SIGKILL);
}

bool AIToolProcess::start() {
    if (m_setup.sandbox)
        m_sandbox = AIToolSandbox::make(m_setup.binary, m_setup.workingDirectory, m_setup.environment,
                                        m_setup.mcpServer);
    m_process->setProgram(m_setup.binary);
    m_process->setArguments(m_setup.arguments);
    m_process->setProcessEnvironment(m_setup.environment);
    m_process->setWorkingDirectory(m_setup.workingDirectory);
    const std::shared_ptr<const FileReadSandbox> sandbox = m_sandbox;
    // Between fork and exec: only async-signal-safe calls.
    m_process->setChildProcessModifier([sandbox] {
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL);
        if (sandbox && !sandbox->applyInChild()) ::_exit(127);
    });
    m_process->start(QIODevice::ReadWrite);
    return m_process->waitForStarted();
}

bool AIToolProcess::isRunning() const {
    return m_process->state() != QProcess::NotRunning;
}

qint64 AIToolProcess::processID() const {
    return m_process->processId();
}

void AIToolProcess::write(const QByteArray& bytes) {
    if (m_process->state() == QProcess::Running) m_process->write(bytes);
}

void AIToolProcess::closeInput() {
    m_process->closeWriteChannel();
}

void AIToolProcess::terminate() {
    if (isRunning() && m_process->processId() > 0) ::kill(-pid_t(m_process->processId()), SIGTERM);
}

void AIToolProcess::retire() {
    detach();
    if (m_retired) return;
    m_retired = true;
    if (!isRunning()) {
        deleteLater();
        return;
    }
    terminate();
    QTimer::singleShot(kKillAfterMs, this, [this] {
        if (isRunning() && m_process->processId() > 0) ::kill(-pid_t(m_process->processId()), SIGKILL);
    });
}

bool AIToolProcess::emitEvent(const AIStreamEvent& streamEvent) {
    if (m_detached) return false;
    QPointer<AIToolProcess> self(this);
    Q_EMIT event(streamEvent);
    return self && !m_detached;
}

void AIToolProcess::handleLines(const QByteArray& bytes) {
    for (const QByteArray& line : m_lines.append(bytes)) {
        if (m_detached) return;
        handleLine(line);
    }
}

void AIToolProcess::readOutput() {
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (!bytes.isEmpty() && !m_detached) handleLines(bytes);
}

void AIToolProcess::readError() {
    m_stderrText += m_errorDecoder.decode(m_process->readAllStandardError());
}

void AIToolProcess::processFinished() {
    readOutput();
    readError();
    if (m_retired) {
        deleteLater();
        return;
    }
    if (m_detached) return;
    Q_EMIT terminated(m_stderrText);
}

}  // namespace orv
