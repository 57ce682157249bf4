// fake-ai-tool: the tests' and benchmarks' stand-in for the AI command-line tools (the Claude Code CLI
// and the Codex CLI). Tests link it as "claude" and "codex" into a temporary bin folder; it then plays
// what a scenario file tells it, and logs what it was given.
//
// It follows what the product relies on (the arguments it passes, the lines it writes to the tool's
// standard input, the output lines and fields it reads), not a recording of a real tool. Unverified
// here, because no real tool is run: whether the real tools accept every argument (--effort,
// --ignore-user-config, "tools.web_search=false", --strict-mcp-config with --mcp-config text), the
// exact shapes of their stream-json events, control requests ("interrupt", "list_models") and
// control responses, Codex's JSONL events and app-server messages ("initialize", "model/list" and
// its cursors), the texts of "auth status --json" and "login status", and how their login commands
// print the sign-in address.
//
// Environment:
//   FAKE_AI_TOOL_SCENARIO  the scenario file (required)
//   FAKE_AI_TOOL_LOG       the log file (default: the scenario's path + ".log")
//
// Scenario file: lines; "#" starts a comment line; leading blanks are ignored. Calls are sections:
//   call [name]          starts a section; a run uses the first section not used yet whose conditions
//                        hold (used ones are noted in "<scenario>.used"); "call*" sections are never
//                        used up (they serve every matching run)
//   when <word>...       condition: the arguments begin with these words ("when exec resume")
//   has <word>           condition: the arguments contain this word anywhere
// Actions, in order (texts take the escapes \n \t \r \e (ESC) \a (BEL) \xHH \\ and the fields
// {request_id} and {id} of the JSON line last read from standard input, and {pid}, {i} in a repeat):
//   out <text>           writes text and "\n" to standard output
//   out-raw <text>       writes text alone (a partial line, a split UTF-8 sequence)
//   out-file <path>      writes a file's bytes as they are, in runs of 64 KiB ($HOME expanded)
//   err <text>           writes text and "\n" to standard error
//   sleep <ms>           pauses
//   read-line            reads one line of standard input (logged); end of input ends the call (exit 0)
//   read-all             reads standard input to its end (logged as one "stdin" entry)
//   repeat <n> ... end   repeats the actions between, {i} counting from 0
//   ignore-term          ignores SIGTERM from now on
//   grandchild <ms>      starts a child that keeps standard output and error open for <ms> (its pid
//                        logged)
//   try-read <path>      tries to read a file ($HOME expanded) and logs whether it could
//   write-file <path> <text>  writes a file ($HOME expanded)
//   out-bytes <n>        writes n bytes ("y") to standard output, in runs of 64 KiB
//   err-bytes <n>        the same on standard error
//   list-fds             logs the descriptors it has open
//   swap-cwd-for-link <path>  renames its working folder (a "-moved" suffix) and leaves a link to
//                        <path> ($HOME expanded) in its place
//   start-mcp            starts the MCP server named in its own arguments (Claude's --mcp-config, or
//                        Codex's -c mcp_servers.orvenna.command=...), asks for its tool list, logs
//                        the tool names
//   exit <code>          ends with that status (the end of the section ends with 0)
//
// Log: one JSON object per line: {"event":"start","argv":[...],"cwd":...,"cwdMode":"700","env":{...},
// "call":name} (cwdMode: the working folder's permission bits in octal),
// {"event":"stdin","line":...}, {"event":"read","path":...,"ok":bool}, {"event":"mcp-tools",
// "tools":[...]}, {"event":"grandchild","pid":n}, {"event":"fds","fds":[n,...]},
// {"event":"exit","status":n}.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

struct Section {
    QString name;
    bool reusable = false;
    QStringList prefix;
    QStringList has;
    QStringList actions;
    int index = 0;
};

QString g_logPath;
QJsonObject g_lastInput;
QByteArray g_stdinBuffer;

QString cwdMode() {
    struct stat info {};
    if (::stat(".", &info) != 0) return QString();
    return QString::number(info.st_mode & 07777, 8);
}

void logEvent(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    const int fd =
        ::open(QFile::encodeName(g_logPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

void writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= n;
    }
}

QString fieldText(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    return {};
}

QByteArray expand(const QString& text, int counter) {
    QString filled = text;
    if (filled.contains(u'{')) {
        const auto fill = [&filled](const QString& field, const auto& value) {
            if (filled.contains(field)) filled.replace(field, value());
        };
        fill(QStringLiteral("{request_id}"),
             [] { return fieldText(g_lastInput.value(QStringLiteral("request_id"))); });
        fill(QStringLiteral("{id}"), [] { return fieldText(g_lastInput.value(QStringLiteral("id"))); });
        fill(QStringLiteral("{pid}"), [] { return QString::number(::getpid()); });
        fill(QStringLiteral("{i}"), [counter] { return QString::number(counter); });
    }
    const QByteArray source = filled.toUtf8();
    if (!source.contains('\\')) return source;
    QByteArray out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c != '\\' || i + 1 >= source.size()) {
            out.append(c);
            continue;
        }
        const char next = source[++i];
        switch (next) {
            case 'n':
                out.append('\n');
                break;
            case 't':
                out.append('\t');
                break;
            case 'r':
                out.append('\r');
                break;
            case 'e':
                out.append('\x1b');
                break;
            case 'a':
                out.append('\x07');
                break;
            case '\\':
                out.append('\\');
                break;
            case 'x':
                if (i + 2 < source.size()) {
                    out.append(char(source.mid(i + 1, 2).toInt(nullptr, 16)));
                    i += 2;
                }
                break;
            default:
                out.append('\\').append(next);
        }
    }
    return out;
}

QString expandPath(const QString& path) {
    QString expanded = path;
    expanded.replace(QStringLiteral("$HOME"), qEnvironmentVariable("HOME"));
    return expanded;
}

// One line of standard input without its "\n"; false at the end of input.
bool readLine(QByteArray& line) {
    for (;;) {
        const qsizetype newline = g_stdinBuffer.indexOf('\n');
        if (newline >= 0) {
            line = g_stdinBuffer.left(newline);
            g_stdinBuffer.remove(0, newline + 1);
            return true;
        }
        char buffer[65536];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (g_stdinBuffer.isEmpty()) return false;
            line = g_stdinBuffer;
            g_stdinBuffer.clear();
            return true;
        }
        g_stdinBuffer.append(buffer, n);
    }
}

void noteInput(const QByteArray& line) {
    logEvent({{QStringLiteral("event"), QStringLiteral("stdin")},
              {QStringLiteral("line"), QString::fromUtf8(line)}});
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (document.isObject()) g_lastInput = document.object();
}

// The MCP server named in our arguments.
QString mcpServerOf(const QStringList& arguments) {
    const qsizetype config = arguments.indexOf(QStringLiteral("--mcp-config"));
    if (config >= 0 && config + 1 < arguments.size()) {
        const QJsonObject root = QJsonDocument::fromJson(arguments.at(config + 1).toUtf8()).object();
        return root.value(QStringLiteral("mcpServers"))
            .toObject()
            .value(QStringLiteral("orvenna"))
            .toObject()
            .value(QStringLiteral("command"))
            .toString();
    }
    const QString key = QStringLiteral("mcp_servers.orvenna.command=");
    for (const QString& argument : arguments) {
        if (!argument.startsWith(key)) continue;
        // A TOML basic string.
        const QString quoted = argument.mid(key.size());
        QString value;
        for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
            if (quoted[i] != u'\\') {
                value.append(quoted[i]);
                continue;
            }
            const QChar next = quoted[++i];
            if (next == u'n')
                value.append(u'\n');
            else if (next == u't')
                value.append(u'\t');
            else if (next == u'u') {
                value.append(QChar(quoted.mid(i + 1, 4).toUShort(nullptr, 16)));
                i += 4;
            } else
                value.append(next);
        }
        return value;
    }
    return {};
}

void startMCP(const QStringList& arguments) {
    const QString server = mcpServerOf(arguments);
    int toServer[2], fromServer[2];
    if (server.isEmpty() || ::pipe(toServer) != 0 || ::pipe(fromServer) != 0) {
        logEvent({{QStringLiteral("event"), QStringLiteral("mcp-tools")},
                  {QStringLiteral("error"), QStringLiteral("no server")}});
        return;
    }
    const QByteArray program = QFile::encodeName(server);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toServer[0], 0);
        ::dup2(fromServer[1], 1);
        ::close(toServer[1]);
        ::close(fromServer[0]);
        char* argv[] = {const_cast<char*>(program.constData()), nullptr};
        ::execve(program.constData(), argv, environ);
        ::_exit(127);
    }
    ::close(toServer[0]);
    ::close(fromServer[1]);
    writeAll(
        toServer[1],
        QByteArrayLiteral(
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"fake-ai-tool","version":"1"}}})"
            "\n"
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
            "\n"
            R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
            "\n"));
    QByteArray buffer;
    QJsonArray tools;
    QString error;
    for (;;) {
        char chunk[65536];
        const ssize_t n = ::read(fromServer[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, n);
        qsizetype newline;
        bool done = false;
        while ((newline = buffer.indexOf('\n')) >= 0) {
            const QJsonObject answer = QJsonDocument::fromJson(buffer.left(newline)).object();
            buffer.remove(0, newline + 1);
            if (answer.value(QStringLiteral("id")).toInt() != 2) continue;
            for (const QJsonValue& tool :
                 answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("tools")).toArray())
                tools.append(tool.toObject().value(QStringLiteral("name")));
            if (answer.contains(QStringLiteral("error")))
                error = answer.value(QStringLiteral("error"))
                            .toObject()
                            .value(QStringLiteral("message"))
                            .toString();
            done = true;
        }
        if (done) break;
    }
    ::close(toServer[1]);
    ::close(fromServer[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    QJsonObject event{{QStringLiteral("event"), QStringLiteral("mcp-tools")},
                      {QStringLiteral("tools"), tools}};
    if (!error.isEmpty()) event.insert(QStringLiteral("error"), error);
    logEvent(event);
}

// Standard output is written in runs: what "out" and "out-raw" give goes out before any other action
// (a pause, a read, an exit), so a reader sees each run of lines whole and each pause where it is.
QByteArray g_pendingOut;
constexpr qsizetype kPendingOutLimit = 16 * 1024;

void flushOut() {
    writeAll(1, g_pendingOut);
    g_pendingOut.clear();
}

void writeOut(const QByteArray& bytes) {
    g_pendingOut += bytes;
    if (g_pendingOut.size() >= kPendingOutLimit) flushOut();
}

[[noreturn]] void finish(int status) {
    flushOut();
    logEvent({{QStringLiteral("event"), QStringLiteral("exit")}, {QStringLiteral("status"), status}});
    std::exit(status);
}

void run(const QStringList& actions, const QStringList& arguments, qsizetype from, qsizetype to, int counter);

// The index of the "end" that closes the repeat opened at `from`.
qsizetype blockEnd(const QStringList& actions, qsizetype from) {
    int depth = 0;
    for (qsizetype i = from; i < actions.size(); ++i) {
        if (actions[i].startsWith(QLatin1String("repeat "))) ++depth;
        if (actions[i] == QLatin1String("end") && --depth == 0) return i;
    }
    return actions.size();
}

void run(const QStringList& actions, const QStringList& arguments, qsizetype from, qsizetype to,
         int counter) {
    for (qsizetype i = from; i < to; ++i) {
        const QString& action = actions[i];
        const qsizetype space = action.indexOf(u' ');
        const QString verb = space < 0 ? action : action.left(space);
        const QString rest = space < 0 ? QString() : action.mid(space + 1);
        if (verb == QLatin1String("out")) {
            writeOut(expand(rest, counter) + '\n');
            continue;
        }
        if (verb == QLatin1String("out-raw")) {
            writeOut(expand(rest, counter));
            continue;
        }
        if (verb != QLatin1String("repeat")) flushOut();
        if (verb == QLatin1String("err")) {
            writeAll(2, expand(rest, counter) + '\n');
        } else if (verb == QLatin1String("out-file")) {
            QFile file(expandPath(rest));
            if (file.open(QIODevice::ReadOnly))
                while (!file.atEnd()) writeAll(1, file.read(64 * 1024));
        } else if (verb == QLatin1String("sleep")) {
            ::usleep(useconds_t(rest.toInt()) * 1000);
        } else if (verb == QLatin1String("read-line")) {
            QByteArray line;
            if (!readLine(line)) finish(0);
            noteInput(line);
        } else if (verb == QLatin1String("read-all")) {
            QByteArray all = g_stdinBuffer, line;
            g_stdinBuffer.clear();
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(0, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                all.append(buffer, n);
            }
            noteInput(all);
        } else if (verb == QLatin1String("repeat")) {
            const qsizetype end = blockEnd(actions, i);
            const int times = rest.toInt();
            for (int k = 0; k < times; ++k) run(actions, arguments, i + 1, end, k);
            i = end;
        } else if (verb == QLatin1String("ignore-term")) {
            ::signal(SIGTERM, SIG_IGN);
        } else if (verb == QLatin1String("grandchild")) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::usleep(useconds_t(rest.toInt()) * 1000);
                ::_exit(0);
            }
            logEvent({{QStringLiteral("event"), QStringLiteral("grandchild")},
                      {QStringLiteral("pid"), int(child)}});
        } else if (verb == QLatin1String("try-read")) {
            const QString path = expandPath(rest);
            QFile file(path);
            const bool ok = file.open(QIODevice::ReadOnly) && file.read(1).size() >= 0;
            logEvent({{QStringLiteral("event"), QStringLiteral("read")},
                      {QStringLiteral("path"), path},
                      {QStringLiteral("ok"), ok},
                      {QStringLiteral("error"), ok ? QString() : file.errorString()}});
        } else if (verb == QLatin1String("write-file")) {
            const qsizetype split = rest.indexOf(u' ');
            QFile file(expandPath(rest.left(split)));
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(expand(rest.mid(split + 1), counter));
        } else if (verb == QLatin1String("out-bytes") || verb == QLatin1String("err-bytes")) {
            const QByteArray run(64 * 1024, 'y');
            for (qint64 left = rest.toLongLong(); left > 0; left -= run.size())
                writeAll(verb == QLatin1String("out-bytes") ? 1 : 2,
                         run.left(qsizetype(std::min<qint64>(left, run.size()))));
        } else if (verb == QLatin1String("list-fds")) {
            QJsonArray fds;
            if (DIR* folder = ::opendir("/proc/self/fd")) {
                while (const dirent* entry = ::readdir(folder)) {
                    bool number = false;
                    const int fd = QByteArray(entry->d_name).toInt(&number);
                    if (number && fd != ::dirfd(folder)) fds.append(fd);
                }
                ::closedir(folder);
            }
            logEvent({{QStringLiteral("event"), QStringLiteral("fds")}, {QStringLiteral("fds"), fds}});
        } else if (verb == QLatin1String("swap-cwd-for-link")) {
            const QString cwd = QDir::currentPath();
            if (::rename(QFile::encodeName(cwd).constData(),
                         QFile::encodeName(cwd + QStringLiteral("-moved")).constData()) == 0)
                QFile::link(expandPath(rest), cwd);
        } else if (verb == QLatin1String("start-mcp")) {
            startMCP(arguments);
        } else if (verb == QLatin1String("exit")) {
            finish(rest.toInt());
        }
    }
}

QList<Section> readScenario(const QString& path) {
    QFile file(path);
    QList<Section> sections;
    if (!file.open(QIODevice::ReadOnly)) return sections;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& raw : lines) {
        QString line = raw;
        while (line.startsWith(u' ') || line.startsWith(u'\t')) line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line == QLatin1String("call") || line.startsWith(QLatin1String("call ")) ||
            line.startsWith(QLatin1String("call*"))) {
            Section section;
            section.reusable = line.startsWith(QLatin1String("call*"));
            section.name = line.mid(section.reusable ? 5 : 4).trimmed();
            section.index = int(sections.size());
            sections.append(section);
            continue;
        }
        if (sections.isEmpty()) continue;
        if (line.startsWith(QLatin1String("when ")))
            sections.last().prefix = line.mid(5).split(u' ', Qt::SkipEmptyParts);
        else if (line.startsWith(QLatin1String("has ")))
            sections.last().has.append(line.mid(4).trimmed());
        else
            sections.last().actions.append(line);
    }
    return sections;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString scenarioPath = qEnvironmentVariable("FAKE_AI_TOOL_SCENARIO");
    if (scenarioPath.isEmpty()) {
        std::fputs("fake-ai-tool: FAKE_AI_TOOL_SCENARIO is not set\n", stderr);
        return 2;
    }
    g_logPath = qEnvironmentVariable("FAKE_AI_TOOL_LOG", scenarioPath + QStringLiteral(".log"));

    const QList<Section> sections = readScenario(scenarioPath);
    // Which sections earlier runs used, under a lock: runs may overlap.
    const QString usedPath = scenarioPath + QStringLiteral(".used");
    const int lockFd = ::open(QFile::encodeName(usedPath + QStringLiteral(".lock")).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0) ::lockf(lockFd, F_LOCK, 0);
    QFile usedFile(usedPath);
    QStringList used;
    if (usedFile.open(QIODevice::ReadOnly))
        used = QString::fromUtf8(usedFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
    usedFile.close();
    const Section* chosen = nullptr;
    for (const Section& section : sections) {
        if (!section.reusable && used.contains(QString::number(section.index))) continue;
        if (arguments.mid(0, section.prefix.size()) != section.prefix) continue;
        bool all = true;
        for (const QString& word : section.has) all = all && arguments.contains(word);
        if (!all) continue;
        chosen = &section;
        break;
    }
    if (chosen && !chosen->reusable && usedFile.open(QIODevice::Append)) {
        usedFile.write(QByteArray::number(chosen->index) + '\n');
        usedFile.close();
    }
    if (lockFd >= 0) ::close(lockFd);

    QJsonObject environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys()) environment.insert(name, system.value(name));
    logEvent({{QStringLiteral("event"), QStringLiteral("start")},
              {QStringLiteral("argv"), QJsonArray::fromStringList(arguments)},
              {QStringLiteral("cwd"), QDir::currentPath()},
              {QStringLiteral("cwdMode"), cwdMode()},
              {QStringLiteral("pid"), int(::getpid())},
              {QStringLiteral("env"), environment},
              {QStringLiteral("call"), chosen ? chosen->name : QStringLiteral("(none)")}});
    if (!chosen) {
        std::fputs("fake-ai-tool: no call of the scenario matches these arguments\n", stderr);
        finish(3);
    }
    run(chosen->actions, arguments, 0, chosen->actions.size(), 0);
    finish(0);
}
