#pragma once
// The AI command-line tools of a test: a temporary bin folder holding "claude" and "codex", both links
// to the stand-in fake-ai-tool (tests/support/fake-ai-tool/FakeAITool.cpp, which documents the
// scenario format), one scenario for all their runs, and the log of what they were given.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include "support/TestSupport.h"

namespace orvtest {

// Running, and not a zombie waiting to be reaped.
inline bool processIsAlive(qint64 pid) {
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

class FakeAITools {
public:
    FakeAITools() {
        QDir().mkpath(binFolder());
        for (const char* name : {"claude", "codex"})
            QFile::link(toolPath(), binFolder() + "/" + QString::fromLatin1(name));
        // In the product's box both find this folder, which the box shows every run for them.
        QDir().mkpath(folder());
        QDir().mkpath(m_dir.file("user"));
    }

    // The built stand-in.
    static QString toolPath() { return QDir(bundleDir() + "/../tools").absoluteFilePath("fake-ai-tool"); }

    QString binFolder() const { return m_dir.file("bin"); }
    QString claude() const { return binFolder() + "/claude"; }
    QString codex() const { return binFolder() + "/codex"; }
    QString scenarioPath() const { return folder() + "/scenario.txt"; }
    QString logPath() const { return folder() + "/tool-log.jsonl"; }
    // The folder the box shows the tools, where the scenario and the log are.
    QString folder() const { return m_dir.file("shared"); }

    // Replaces the scenario; the runs start afresh (no section used, an empty log).
    void setScenario(const QString& text) {
        writeFile(scenarioPath(), text.toUtf8());
        QFile::remove(scenarioPath() + ".used");
        QFile::remove(logPath());
    }

    // `base` with the two variables the stand-in reads, and the folder the product's box shows it
    // (which passes on only the tools' own variables and the product's); a state folder for the
    // product's stores of the tools' sessions; an empty state of the user's own.
    QProcessEnvironment environment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const {
        base.insert("FAKE_AI_TOOL_SCENARIO", scenarioPath());
        base.insert("FAKE_AI_TOOL_LOG", logPath());
        // (AIToolSandbox::sharedFolderVariable; the platform's suite has no Shared layer to name it.)
        base.insert("ORVENNA_AI_TOOLS_SHARED_FOLDER", folder());
        base.insert("XDG_STATE_HOME", m_dir.file("state"));
        base.insert("CLAUDE_CONFIG_DIR", m_dir.file("user"));
        base.insert("CODEX_HOME", m_dir.file("user"));
        return base;
    }

    // The log entries, optionally only those of one event kind ("start", "stdin", "read", ...).
    QList<QJsonObject> log(const QString& event = QString()) const {
        QList<QJsonObject> entries;
        for (const QByteArray& line : readFile(logPath()).split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (!entry.isEmpty() && (event.isEmpty() || entry.value("event").toString() == event))
                entries.append(entry);
        }
        return entries;
    }
    // The arguments of each run, in start order.
    QList<QStringList> runs() const {
        QList<QStringList> all;
        for (const QJsonObject& start : log("start")) {
            QStringList arguments;
            for (const QJsonValue& value : start.value("argv").toArray()) arguments.append(value.toString());
            all.append(arguments);
        }
        return all;
    }
    // The stand-in's processes of this object's runs (its grandchildren too) as this process sees
    // them: the pids it logs are those of the box's own PID namespace.
    QList<qint64> living() const {
        QList<qint64> pids;
        const QByteArray mark = "XDG_STATE_HOME=" + QFile::encodeName(m_dir.file("state"));
        const QString tool = QFileInfo(toolPath()).canonicalFilePath();
        for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = name.toLongLong(&number);
            if (!number || QFileInfo("/proc/" + name + "/exe").canonicalFilePath() != tool) continue;
            if (readFile("/proc/" + name + "/environ").split('\0').contains(mark) && processIsAlive(pid))
                pids.append(pid);
        }
        return pids;
    }

    QStringList stdinLines() const {
        QStringList lines;
        for (const QJsonObject& entry : log("stdin")) lines.append(entry.value("line").toString());
        return lines;
    }

private:
    TempDir m_dir;
};

}  // namespace orvtest
