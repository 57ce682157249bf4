// bench/ai-backends: the AI tools' output through the conversations against reading the same bytes
// with `cat`, and the tool search against listing the folders it looks at.
//   1. The stand-in tool streams 20,000 text deltas (about 3 MB) through a Claude conversation and
//      20,000 Codex event lines through a Codex conversation and its parser; the reference reads the
//      same bytes from `cat` through a QProcess and splits them into lines. Both run in the same box
//      (the AI tools' box where this computer has one: the stream's time includes making it and
//      starting in it, so the reference's does too), write the bytes from a file in runs and start
//      about as fast (the stand-in is plain C++), so the difference is what reading the tool's lines
//      into events costs. What the box's start costs on its own is part 3. The bare reference is the
//      same `cat` started without the box, in the same rounds.
//   2. The resolver's cold search of a home with 40 nvm versions (the tool in the oldest one)
//      against listing those folders.
//   3. A tool that exits at once (/bin/true), started in the AI tools' box and without it: the line
//      before the last, ai-backends-box box_start_ms=<a> bare_start_ms=<b> box=<kind>; goal
//      a <= 3 x b + 10 (the box as strong as ever: a network namespace of its own each run).
// Last line: ai-backends events=<n> stream_ms=<x> reference_ms=<y> bare_reference_ms=<v> resolve_ms=<z>
//   list_ms=<w>
// Goals: x <= 3 * y, x <= 3 * v + 10 (the box's own start), z <= 5 * w. Usage: ai_backends_bench
// <fake-ai-tool>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/ClaudeConversation.h"
#include "Services/AI/CodexConversation.h"
#include "platform/ChildProcess.h"

using namespace orv;

namespace {

constexpr int kLines = 20000;

// The text of delta `i`.
const char* kDelta = "Downloads and page views rose in week {i} of the year; ";
QByteArray deltaText(int i) {
    return QByteArray(kDelta).replace("{i}", QByteArray::number(i));
}
QByteArray claudeDelta(const QByteArray& text) {
    return R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":")" +
           text + "\"}}}";
}
QByteArray codexMessage(const QByteArray& text) {
    return R"({"type":"item.completed","item":{"type":"agent_message","text":")" + text + "\"}}";
}
const QByteArray kClaudeEnd =
    R"({"type":"result","is_error":false,"result":"","usage":{"input_tokens":10,"output_tokens":20000}})";
const QByteArray kCodexStart = R"({"type":"thread.started","thread_id":"t"})";
const QByteArray kCodexEnd = R"({"type":"turn.completed","usage":{"input_tokens":10,"output_tokens":20000}})";

QByteArray claudeStream() {
    QByteArray out;
    for (int i = 0; i < kLines; ++i) out += claudeDelta(deltaText(i)) + '\n';
    return out + kClaudeEnd + '\n';
}

QByteArray codexStream() {
    QByteArray out = kCodexStart + '\n';
    for (int i = 0; i < kLines; ++i) out += codexMessage(deltaText(i)) + '\n';
    return out + kCodexEnd + '\n';
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Milliseconds from send() to the end of the turn, and the events seen.
double streamThrough(AIConversation& conversation, int& events) {
    QEventLoop loop;
    QObject::connect(&conversation, &AIConversation::event, &loop, [&](const AIStreamEvent& event) {
        ++events;
        if (event.kind == AIStreamEvent::Kind::turnCompleted) loop.quit();
    });
    bool launched = true;
    QObject::connect(&conversation, &AIConversation::launchFailed, &loop, [&] {
        launched = false;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    if (!conversation.send(QStringLiteral("go"))) return -1;
    loop.exec();
    return launched ? timer.nsecsElapsed() / 1e6 : -1;
}

// Milliseconds for `cat file` through a QProcess, split into lines, in the box an AI tool of
// `environment` is started in, or without it.
double catThrough(const QString& file, const QString& work, const QProcessEnvironment& environment,
                  bool boxed = true) {
    QElapsedTimer timer;
    timer.start();
    AIToolSandbox::Request request;
    request.binary = QStringLiteral("/bin/cat");
    request.arguments = {file};
    request.workingDirectory = work;
    request.environment = environment;
    request.confine = boxed;
    AIToolSandbox::Box box = AIToolSandbox::make(request);
    QProcess cat;
    cat.setProgram(box.program);
    cat.setArguments(box.arguments);
    cat.setProcessEnvironment(box.environment);
    cat.setWorkingDirectory(work);
    const std::shared_ptr<const ChildBox> confinement = box.confinement;
    cat.setChildProcessModifier([confinement] {
        // bwrap names the tool's process on this one, as the product's runs keep it.
        if (ChildProcess::enterBox(confinement.get()) != 0) ::_exit(127);
    });
    QByteArray pending;
    qint64 lines = 0;
    QObject::connect(&cat, &QProcess::readyReadStandardOutput, &cat, [&] {
        pending += cat.readAllStandardOutput();
        qsizetype start = 0, newline;
        while ((newline = pending.indexOf('\n', start)) >= 0) {
            ++lines;
            start = newline + 1;
        }
        pending.remove(0, start);
    });
    QEventLoop loop;
    QObject::connect(&cat, &QProcess::finished, &loop, &QEventLoop::quit);
    cat.start(QIODevice::ReadOnly);
    box.started(pid_t(cat.processId()));
    loop.exec();
    return lines > 0 && cat.exitCode() == 0 ? timer.nsecsElapsed() / 1e6 : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

// Milliseconds from making the box (or none) to the exit of a tool that exits at once.
double startOnce(const QString& work, bool boxed) {
    QElapsedTimer timer;
    timer.start();
    AIToolSandbox::Request request;
    request.binary = QStringLiteral("/bin/true");
    request.workingDirectory = work;
    request.environment = QProcessEnvironment::systemEnvironment();
    request.confine = boxed;
    const AIToolSandbox::Box box = AIToolSandbox::make(request);
    ChildProcess::Options options = box.childOptions(work);
    options.output = ChildProcess::Stream::null;
    options.error = ChildProcess::Stream::null;
    ChildProcess child(options);
    child.waitForExit(-1);
    return child.exitStatus() == 0 ? timer.nsecsElapsed() / 1e6 : -1;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: ai_backends_bench <fake-ai-tool>\n", stderr);
        return 2;
    }
    const QString tool = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile::link(tool, bin + QStringLiteral("/claude"));
    QFile::link(tool, bin + QStringLiteral("/codex"));
    const QString claudeFile = dir.filePath(QStringLiteral("claude.jsonl"));
    const QString codexFile = dir.filePath(QStringLiteral("codex.jsonl"));
    writeFile(claudeFile, claudeStream());
    writeFile(codexFile, codexStream());
    // The stand-in writes the same bytes as `cat`, from the same files.
    const QString scenario = dir.filePath(QStringLiteral("scenario.txt"));
    const QByteArray text = "call*\n when --print\n read-line\n out-file " + claudeFile.toUtf8() +
                            "\ncall*\n when exec\n read-all\n out-file " + codexFile.toUtf8() + "\n";
    writeFile(scenario, text);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_AI_TOOL_SCENARIO"), scenario);
    environment.insert(QStringLiteral("FAKE_AI_TOOL_LOG"), QStringLiteral("/dev/null"));
    // In its box the stand-in finds the scenario in the folder the box shows it.
    environment.insert(QString::fromLatin1(AIToolSandbox::sharedFolderVariable), dir.path());

    std::vector<double> stream, reference, bareReference;
    int events = 0;
    for (int round = 0; round < 5; ++round) {
        events = 0;
        AIToolConfig claude;
        claude.binary = bin + QStringLiteral("/claude");
        claude.workingDirectory = dir.path();
        claude.modelID = QStringLiteral("claude-opus-5");
        claude.mcpServer = [] { return std::optional<QString>(); };
        claude.environment = [&] {
            return AIToolEnvironment::make(std::nullopt, claude.binary, environment, QDir::homePath(), {});
        };
        ClaudeConversation claudeConversation(claude);
        AIToolConfig codex;
        codex.binary = bin + QStringLiteral("/codex");
        codex.workingDirectory = dir.path();
        codex.modelID = QStringLiteral("gpt-5.6-sol");
        codex.mcpServer = [] { return std::optional<QString>(); };
        codex.environment = [&] {
            return AIToolEnvironment::make(AIBackend::codex, codex.binary, environment, QDir::homePath(), {});
        };
        CodexConversation codexConversation(codex);
        const double claudeMs = streamThrough(claudeConversation, events);
        const double codexMs = streamThrough(codexConversation, events);
        if (claudeMs < 0 || codexMs < 0) {
            std::fputs("ai-backends: the stand-in tool did not start\n", stderr);
            return 1;
        }
        stream.push_back(claudeMs + codexMs);
        const QProcessEnvironment boxed = claude.environment();
        const double claudeCat = catThrough(claudeFile, dir.path(), boxed);
        const double codexCat = catThrough(codexFile, dir.path(), boxed);
        if (claudeCat < 0 || codexCat < 0) {
            std::fputs("ai-backends: cat did not read the files in the box\n", stderr);
            return 1;
        }
        reference.push_back(claudeCat + codexCat);
        const double claudeBare = catThrough(claudeFile, dir.path(), boxed, false);
        const double codexBare = catThrough(codexFile, dir.path(), boxed, false);
        if (claudeBare < 0 || codexBare < 0) {
            std::fputs("ai-backends: cat did not read the files\n", stderr);
            return 1;
        }
        bareReference.push_back(claudeBare + codexBare);
    }

    // A home with 40 nvm versions; the tool only in the oldest, so every candidate is looked at.
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString versions = home + QStringLiteral("/.nvm/versions/node");
    for (int major = 1; major <= 40; ++major)
        QDir().mkpath(QStringLiteral("%1/v%2.3.4/bin").arg(versions).arg(major));
    QFile::link(tool, versions + QStringLiteral("/v1.3.4/bin/claude"));
    std::vector<double> resolve, list;
    for (int round = 0; round < 21; ++round) {
        BinaryResolver::Environment found;
        found.home = home;
        found.shell = QStringLiteral("");  // no login shell: it would time the user's profile
        found.searchPath = QStringLiteral("");
        found.systemRoot = dir.filePath(QStringLiteral("system"));
        found.onMainThread = [] { return false; };
        found.codexApplicationCopies = {};
        QElapsedTimer timer;
        timer.start();
        BinaryResolver resolver(found);
        if (!resolver.resolve(AIBackend::claude)) {
            std::fputs("ai-backends: the resolver did not find the tool\n", stderr);
            return 1;
        }
        resolve.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        qint64 entries = 0;
        const QStringList names = QDir(versions).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            entries += QDir(versions + u'/' + name + QStringLiteral("/bin"))
                           .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                           .size();
        list.push_back(timer.nsecsElapsed() / 1e6);
        if (entries != 1) return 1;
    }
    std::vector<double> boxed, bare;
    for (int round = 0; round < 41; ++round) {
        boxed.push_back(startOnce(dir.path(), true));
        bare.push_back(startOnce(dir.path(), false));
        if (boxed.back() < 0 || bare.back() < 0) {
            std::fputs("ai-backends: the tool that exits at once did not\n", stderr);
            return 1;
        }
    }
    const AIToolSandbox::Kind kind = AIToolSandbox::status().kind;
    std::printf("ai-backends-box box_start_ms=%.1f bare_start_ms=%.1f box=%s\n", median(boxed), median(bare),
                kind == AIToolSandbox::Kind::bubblewrap ? "bubblewrap"
                : kind == AIToolSandbox::Kind::landlock ? "landlock"
                                                        : "none");
    const double x = median(stream), y = median(reference), v = median(bareReference);
    const double a = median(boxed), b = median(bare);
    std::fprintf(
        stderr,
        "ai-backends goals: box_start_ms <= 3 x bare_start_ms + 10 (%s), stream_ms <= 3 x reference_ms "
        "(%s), stream_ms <= 3 x bare_reference_ms + 10 (%s)\n",
        a <= 3 * b + 10 ? "met" : "missed", x <= 3 * y ? "met" : "missed",
        x <= 3 * v + 10 ? "met" : "missed");
    std::printf(
        "ai-backends events=%d stream_ms=%.1f reference_ms=%.1f bare_reference_ms=%.1f resolve_ms=%.3f "
        "list_ms=%.3f\n",
        events, x, y, v, median(resolve), median(list));
    return 0;
}
