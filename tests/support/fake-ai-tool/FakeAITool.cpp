// fake-ai-tool: the tests' and benchmarks' stand-in for the AI command-line tools (the Claude Code CLI
// and the Codex CLI). Tests link it as "claude" and "codex" into a temporary bin folder; it then plays
// what a scenario file tells it, and logs what it was given. Plain C++ on the C library, without Qt:
// it starts about as fast as a small system tool, so a benchmark that runs it times the product's
// side rather than the stand-in's start.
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
//   FAKE_AI_TOOL_SCENARIO  the scenario file
//   FAKE_AI_TOOL_LOG       the log file (default: the scenario's path + ".log")
//   Without them (the product's box passes on only the tools' own variables and the product's):
//   "scenario.txt" in $ORVENNA_AI_TOOLS_SHARED_FOLDER (the folder the box shows every run for it), else
//   in $CLAUDE_CONFIG_DIR or $CODEX_HOME, the log "tool-log.jsonl" beside it.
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
//   on-term <path> <text>  from now on SIGTERM writes the text to the file ($HOME expanded) and ends
//                        the tool with status 0, as a tool that saves its session on the way out
//   grandchild <ms>      starts a child that keeps standard output and error open for <ms> (its pid
//                        logged)
//   try-read <path>      tries to read a file ($HOME expanded) and logs whether it could
//   write-file <path> <text>  writes a file ($HOME expanded)
//   out-bytes <n>        writes n bytes ("y") to standard output, in runs of 64 KiB
//   err-bytes <n>        the same on standard error
//   list-fds             logs the descriptors it has open
//   swap-cwd-for-link <path>  renames its working folder (a "-moved" suffix) and leaves a link to
//                        <path> ($HOME expanded) in its place
//   start-mcp [<tool> <arguments>]  starts the MCP server named in its own arguments (Claude's
//                        --mcp-config, or Codex's -c mcp_servers.orvenna.command=...) with the
//                        variables of its entry over its own environment (Codex's: a few variables
//                        and those its env_vars names), asks for its tool list, logs
//                        the tool names; then, when given, calls the tool with the arguments (a JSON
//                        object) and logs its answer
//   exit <code>          ends with that status (the end of the section ends with 0)
//
// Log: one JSON object per line: {"event":"start","argv":[...],"cwd":...,"cwdMode":"700","env":{...},
// "call":name} (cwdMode: the working folder's permission bits in octal),
// {"event":"stdin","line":...}, {"event":"read","path":...,"ok":bool}, {"event":"mcp-tools",
// "tools":[...]}, {"event":"mcp-call","tool":...,"text":<the answer's texts>,"isError":bool[,
// "error":<a JSON-RPC error's message>]}, {"event":"grandchild","pid":n}, {"event":"fds","fds":[n,...]},
// {"event":"exit","status":n}.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Words = std::vector<std::string>;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

Words split(std::string_view text, char separator, bool skipEmpty) {
    Words parts;
    for (;;) {
        const size_t at = text.find(separator);
        const std::string_view part = text.substr(0, at);
        if (!skipEmpty || !part.empty()) parts.emplace_back(part);
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A whole decimal number (blanks around it allowed), else 0.
long long toNumber(std::string_view text, int base = 10) {
    const std::string clean = trimmed(text);
    if (clean.empty()) return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(clean.c_str(), &end, base);
    if (errno != 0 || *end != '\0') return 0;
    return value;
}

std::string env(const char* name, std::string fallback = {}) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::move(fallback);
}

void replaceAll(std::string& text, std::string_view before, std::string_view after) {
    size_t from = 0;
    while ((from = text.find(before, from)) != std::string::npos) {
        text.replace(from, before.size(), after);
        from += after.size();
    }
}

// --- JSON: what the log needs written and what the tool reads (its input lines, the MCP server's
// answers, the --mcp-config text).

struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> fields;

    // The last of a repeated key; null when missing or not an object.
    const Json& operator[](std::string_view key) const {
        static const Json none;
        const Json* found = &none;
        if (kind == Kind::object)
            for (const auto& [name, value] : fields)
                if (name == key) found = &value;
        return *found;
    }
    bool has(std::string_view key) const {
        for (const auto& field : fields)
            if (field.first == key) return true;
        return false;
    }
};

void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    std::optional<Json> document() {
        Json value;
        if (!read(value, 0)) return std::nullopt;
        skipBlanks();
        if (m_at != m_text.size()) return std::nullopt;
        return value;
    }

private:
    void skipBlanks() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    bool take(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word) return false;
        m_at += word.size();
        return true;
    }
    bool hex4(uint32_t& code) {
        if (m_at + 4 > m_text.size()) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    bool string(std::string& out) {
        if (!take("\"")) return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size()) return false;
            const char escaped = m_text[m_at++];
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out += escaped;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!hex4(code)) return false;
                    if (code >= 0xD800 && code < 0xDC00 && m_text.substr(m_at, 2) == "\\u") {
                        const size_t back = m_at;
                        m_at += 2;
                        uint32_t low = 0;
                        if (hex4(low) && low >= 0xDC00 && low < 0xE000)
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        else
                            m_at = back;
                    }
                    if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
                    appendUtf8(out, code);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    bool read(Json& value, int depth) {
        if (depth > 512) return false;
        skipBlanks();
        if (m_at >= m_text.size()) return false;
        const char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            value.kind = Json::Kind::object;
            skipBlanks();
            if (take("}")) return true;
            for (;;) {
                skipBlanks();
                std::string key;
                if (!string(key)) return false;
                skipBlanks();
                if (!take(":")) return false;
                Json item;
                if (!read(item, depth + 1)) return false;
                value.fields.emplace_back(std::move(key), std::move(item));
                skipBlanks();
                if (take("}")) return true;
                if (!take(",")) return false;
            }
        }
        if (c == '[') {
            ++m_at;
            value.kind = Json::Kind::array;
            skipBlanks();
            if (take("]")) return true;
            for (;;) {
                Json item;
                if (!read(item, depth + 1)) return false;
                value.items.push_back(std::move(item));
                skipBlanks();
                if (take("]")) return true;
                if (!take(",")) return false;
            }
        }
        if (c == '"') {
            value.kind = Json::Kind::string;
            return string(value.text);
        }
        if (take("true") || take("false")) {
            value.kind = Json::Kind::boolean;
            value.boolean = m_text[m_at - 1] == 'e' && m_text[m_at - 2] == 'u';
            return true;
        }
        if (take("null")) return true;
        const size_t start = m_at;
        while (m_at < m_text.size() && std::strchr("+-0123456789.eE", m_text[m_at]) != nullptr) ++m_at;
        if (m_at == start) return false;
        const std::string number(m_text.substr(start, m_at - start));
        char* end = nullptr;
        value.kind = Json::Kind::number;
        value.number = std::strtod(number.c_str(), &end);
        return *end == '\0';
    }

    std::string_view m_text;
    size_t m_at = 0;
};

std::optional<Json> parseJson(std::string_view text) {
    return JsonReader(text).document();
}

// `text` as a JSON string: control characters escaped, bytes that are not UTF-8 as U+FFFD.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '"' || byte == '\\') {
                out += '\\';
                out += char(byte);
            } else if (byte == '\n') {
                out += "\\n";
            } else if (byte == '\r') {
                out += "\\r";
            } else if (byte == '\t') {
                out += "\\t";
            } else if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += char(byte);
            }
            ++i;
            continue;
        }
        const int length = byte >= 0xF0 && byte < 0xF5   ? 4
                           : byte >= 0xE0                ? 3
                           : byte >= 0xC2 && byte < 0xE0 ? 2
                                                         : 0;
        bool valid = length > 0 && i + size_t(length) <= text.size();
        uint32_t code = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : byte & 0x1F;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (valid && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
                      (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
            valid = false;
        if (valid) {
            out.append(text.substr(i, size_t(length)));
            i += size_t(length);
        } else {
            appendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out + '"';
}

void addItem(std::string& list, const std::string& json) {
    if (list.size() > 1) list += ',';
    list += json;
}

// One log entry, its fields in the order given.
class Entry {
public:
    explicit Entry(std::string_view event) { text("event", event); }
    Entry& text(std::string_view key, std::string_view value) { return raw(key, quoted(value)); }
    Entry& number(std::string_view key, long long value) { return raw(key, std::to_string(value)); }
    Entry& flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    Entry& raw(std::string_view key, const std::string& json) {
        addItem(m_json, quoted(key) + ':' + json);
        return *this;
    }
    std::string line() const { return m_json + "}\n"; }

private:
    std::string m_json = "{";
};

// Adds `json` to a JSON array or object text begun with "[" or "{".
std::string textArray(const Words& words) {
    std::string json = "[";
    for (const std::string& word : words) addItem(json, quoted(word));
    return json + ']';
}

// --- The tool.

struct Section {
    std::string name;
    bool reusable = false;
    Words prefix;
    Words has;
    Words actions;
    int index = 0;
};

std::string g_logPath;
Json g_lastInput;
std::string g_stdinBuffer;

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

void logEvent(const Entry& entry) {
    const int fd = ::open(g_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeAll(fd, entry.line());
    ::close(fd);
}

std::string currentPath() {
    std::string path(4096, '\0');
    if (!::getcwd(path.data(), path.size())) return {};
    path.resize(std::strlen(path.c_str()));
    return path;
}

std::string cwdMode() {
    struct stat info {};
    if (::stat(".", &info) != 0) return {};
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", unsigned(info.st_mode & 07777));
    return mode;
}

std::string fieldText(const Json& value) {
    if (value.kind == Json::Kind::string) return value.text;
    if (value.kind != Json::Kind::number) return {};
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value.number);
    return text;
}

std::string expand(const std::string& text, int counter) {
    std::string filled = text;
    if (filled.find('{') != std::string::npos) {
        const auto fill = [&filled](std::string_view field, const auto& value) {
            if (filled.find(field) != std::string::npos) replaceAll(filled, field, value());
        };
        fill("{request_id}", [] { return fieldText(g_lastInput["request_id"]); });
        fill("{id}", [] { return fieldText(g_lastInput["id"]); });
        fill("{pid}", [] { return std::to_string(::getpid()); });
        fill("{i}", [counter] { return std::to_string(counter); });
    }
    if (filled.find('\\') == std::string::npos) return filled;
    std::string out;
    out.reserve(filled.size());
    for (size_t i = 0; i < filled.size(); ++i) {
        const char c = filled[i];
        if (c != '\\' || i + 1 >= filled.size()) {
            out += c;
            continue;
        }
        const char next = filled[++i];
        switch (next) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'e':
                out += '\x1b';
                break;
            case 'a':
                out += '\x07';
                break;
            case '\\':
                out += '\\';
                break;
            case 'x':
                if (i + 2 < filled.size()) {
                    out += char(toNumber(filled.substr(i + 1, 2), 16));
                    i += 2;
                }
                break;
            default:
                out += '\\';
                out += next;
        }
    }
    return out;
}

std::string expandPath(const std::string& path) {
    std::string expanded = path;
    replaceAll(expanded, "$HOME", env("HOME"));
    return expanded;
}

// One line of standard input without its "\n"; false at the end of input.
bool readLine(std::string& line) {
    for (;;) {
        const size_t newline = g_stdinBuffer.find('\n');
        if (newline != std::string::npos) {
            line = g_stdinBuffer.substr(0, newline);
            g_stdinBuffer.erase(0, newline + 1);
            return true;
        }
        char buffer[65536];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (g_stdinBuffer.empty()) return false;
            line = std::exchange(g_stdinBuffer, std::string());
            return true;
        }
        g_stdinBuffer.append(buffer, size_t(n));
    }
}

void noteInput(const std::string& line) {
    logEvent(Entry("stdin").text("line", line));
    if (std::optional<Json> document = parseJson(line); document && document->kind == Json::Kind::object)
        g_lastInput = std::move(*document);
}

// A TOML basic string's value.
std::string tomlString(std::string_view quotedText) {
    std::string value;
    for (size_t i = 1; i + 1 < quotedText.size(); ++i) {
        if (quotedText[i] != '\\') {
            value += quotedText[i];
            continue;
        }
        const char next = quotedText[++i];
        if (next == 'n') {
            value += '\n';
        } else if (next == 't') {
            value += '\t';
        } else if (next == 'u') {
            appendUtf8(value, uint32_t(toNumber(quotedText.substr(i + 1, 4), 16)));
            i += 4;
        } else {
            value += next;
        }
    }
    return value;
}

// The MCP server named in our arguments, and the variables its entry gives it.
struct MCPServer {
    std::string command;
    std::vector<std::pair<std::string, std::string>> environment;
    // Codex's form: the server gets only a few of our variables and those its entry names (env_vars);
    // Claude's: all of ours.
    bool fewVariables = false;
    std::vector<std::string> passedOn;
};

MCPServer mcpServerOf(const Words& arguments) {
    MCPServer server;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != "--mcp-config") continue;
        const std::optional<Json> root = parseJson(arguments[i + 1]);
        if (!root) return {};
        const Json& entry = (*root)["mcpServers"]["orvenna"];
        if (entry["command"].kind == Json::Kind::string) server.command = entry["command"].text;
        for (const auto& [name, value] : entry["env"].fields)
            if (value.kind == Json::Kind::string) server.environment.emplace_back(name, value.text);
        return server;
    }
    const std::string_view command = "mcp_servers.orvenna.command=";
    const std::string_view variable = "mcp_servers.orvenna.env.";
    const std::string_view passedOn = "mcp_servers.orvenna.env_vars=[";
    for (const std::string& argument : arguments) {
        if (startsWith(argument, command)) {
            server.command = tomlString(std::string_view(argument).substr(command.size()));
            server.fewVariables = true;
        }
        if (startsWith(argument, passedOn)) {
            // A list of basic strings: ["A", "B"].
            std::string_view rest = std::string_view(argument).substr(passedOn.size());
            for (size_t open; (open = rest.find('"')) != std::string_view::npos;) {
                const size_t close = rest.find('"', open + 1);
                if (close == std::string_view::npos) break;
                server.passedOn.emplace_back(rest.substr(open + 1, close - open - 1));
                rest = rest.substr(close + 1);
            }
        }
        if (!startsWith(argument, variable)) continue;
        const std::string_view rest = std::string_view(argument).substr(variable.size());
        const size_t equal = rest.find('=');
        if (equal != std::string_view::npos)
            server.environment.emplace_back(std::string(rest.substr(0, equal)),
                                            tomlString(rest.substr(equal + 1)));
    }
    return server;
}

// The answer line with `id`, or none when the server's output ended first.
std::optional<Json> answerWithId(int fd, std::string& buffer, double id) {
    for (;;) {
        size_t newline;
        while ((newline = buffer.find('\n')) != std::string::npos) {
            Json answer = parseJson(std::string_view(buffer).substr(0, newline)).value_or(Json());
            buffer.erase(0, newline + 1);
            const Json& got = answer["id"];
            if (got.kind == Json::Kind::number && got.number == id) return answer;
        }
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, size_t(n));
    }
}

std::string errorMessageOf(const Json& answer) {
    const Json& message = answer["error"]["message"];
    return message.kind == Json::Kind::string ? message.text : std::string();
}

// `call`: empty, or the tool to call and its arguments as JSON text.
void startMCP(const Words& arguments, const std::string& call) {
    const MCPServer mcp = mcpServerOf(arguments);
    const std::string& server = mcp.command;
    int toServer[2], fromServer[2];
    if (server.empty() || ::pipe(toServer) != 0 || ::pipe(fromServer) != 0) {
        logEvent(Entry("mcp-tools").text("error", "no server"));
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toServer[0], 0);
        ::dup2(fromServer[1], 1);
        ::close(toServer[1]);
        ::close(fromServer[0]);
        // As the real tools do: our environment (Codex: a few of its variables and those the entry
        // names), and the entry's variables over it.
        if (mcp.fewVariables) {
            std::vector<std::pair<std::string, std::string>> kept;
            for (const char* name : {"HOME", "PATH", "USER", "LOGNAME", "SHELL", "TERM", "LANG", "TMPDIR"})
                if (const char* value = std::getenv(name)) kept.emplace_back(name, value);
            for (const std::string& name : mcp.passedOn)
                if (const char* value = std::getenv(name.c_str())) kept.emplace_back(name, value);
            ::clearenv();
            for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
        }
        for (const auto& [name, value] : mcp.environment) ::setenv(name.c_str(), value.c_str(), 1);
        char* argv[] = {const_cast<char*>(server.c_str()), nullptr};
        ::execve(server.c_str(), argv, environ);
        ::_exit(127);
    }
    ::close(toServer[0]);
    ::close(fromServer[1]);
    writeAll(
        toServer[1],
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"fake-ai-tool","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
        "\n");
    std::string buffer;
    std::string tools = "[";
    std::string error;
    if (const std::optional<Json> answer = answerWithId(fromServer[0], buffer, 2)) {
        for (const Json& tool : (*answer)["result"]["tools"].items) {
            const Json& name = tool["name"];
            addItem(tools, name.kind == Json::Kind::string ? quoted(name.text) : std::string("null"));
        }
        error = errorMessageOf(*answer);
    }
    Entry listed("mcp-tools");
    listed.raw("tools", tools + ']');
    if (!error.empty()) listed.text("error", error);
    logEvent(listed);
    if (!call.empty()) {
        const size_t space = call.find(' ');
        const std::string tool = call.substr(0, space);
        const std::string object = space == std::string::npos ? "{}" : call.substr(space + 1);
        writeAll(toServer[1], R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":)" +
                                  quoted(tool) + R"(,"arguments":)" + object + "}}\n");
        Entry called("mcp-call");
        called.text("tool", tool);
        if (const std::optional<Json> answer = answerWithId(fromServer[0], buffer, 3)) {
            std::string text;
            for (const Json& item : (*answer)["result"]["content"].items)
                if (item["text"].kind == Json::Kind::string) text += item["text"].text;
            called.text("text", text).flag("isError", (*answer)["result"]["isError"].boolean);
            if (!errorMessageOf(*answer).empty()) called.text("error", errorMessageOf(*answer));
        } else {
            called.text("error", "no answer");
        }
        logEvent(called);
    }
    ::close(toServer[1]);
    ::close(fromServer[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// What on-term writes, ready before the signal comes (the handler may only make system calls).
char g_termPath[4096];
char g_termText[512];

void saveAndEnd(int) {
    const int fd = ::open(g_termPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, std::string_view(g_termText, std::strlen(g_termText)));
        ::close(fd);
    }
    ::_exit(0);
}

// Standard output is written in runs: what "out" and "out-raw" give goes out before any other action
// (a pause, a read, an exit), so a reader sees each run of lines whole and each pause where it is.
std::string g_pendingOut;
constexpr size_t kPendingOutLimit = 16 * 1024;

void flushOut() {
    writeAll(1, g_pendingOut);
    g_pendingOut.clear();
}

void writeOut(const std::string& bytes) {
    g_pendingOut += bytes;
    if (g_pendingOut.size() >= kPendingOutLimit) flushOut();
}

[[noreturn]] void finish(int status) {
    flushOut();
    logEvent(Entry("exit").number("status", status));
    std::exit(status);
}

// The index of the "end" that closes the repeat opened at `from`.
size_t blockEnd(const Words& actions, size_t from) {
    int depth = 0;
    for (size_t i = from; i < actions.size(); ++i) {
        if (startsWith(actions[i], "repeat ")) ++depth;
        if (actions[i] == "end" && --depth == 0) return i;
    }
    return actions.size();
}

// Creates `path` and the folders above it.
void makePath(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0777);
        if (slash == std::string::npos) return;
    }
}

void run(const Words& actions, const Words& arguments, size_t from, size_t to, int counter) {
    for (size_t i = from; i < to; ++i) {
        const std::string& action = actions[i];
        const size_t space = action.find(' ');
        const std::string verb = action.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : action.substr(space + 1);
        if (verb == "out") {
            writeOut(expand(rest, counter) + '\n');
            continue;
        }
        if (verb == "out-raw") {
            writeOut(expand(rest, counter));
            continue;
        }
        if (verb != "repeat") flushOut();
        if (verb == "err") {
            writeAll(2, expand(rest, counter) + '\n');
        } else if (verb == "out-file") {
            const int fd = ::open(expandPath(rest).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                std::unique_ptr<char[]> run(new char[64 * 1024]);
                for (;;) {
                    const ssize_t n = ::read(fd, run.get(), 64 * 1024);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    writeAll(1, std::string_view(run.get(), size_t(n)));
                }
                ::close(fd);
            }
        } else if (verb == "sleep") {
            ::usleep(useconds_t(toNumber(rest)) * 1000);
        } else if (verb == "read-line") {
            std::string line;
            if (!readLine(line)) finish(0);
            noteInput(line);
        } else if (verb == "read-all") {
            std::string all = std::exchange(g_stdinBuffer, std::string());
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(0, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                all.append(buffer, size_t(n));
            }
            noteInput(all);
        } else if (verb == "repeat") {
            const size_t end = blockEnd(actions, i);
            const long long times = toNumber(rest);
            for (int k = 0; k < times; ++k) run(actions, arguments, i + 1, end, k);
            i = end;
        } else if (verb == "ignore-term") {
            ::signal(SIGTERM, SIG_IGN);
        } else if (verb == "on-term") {
            const size_t split = rest.find(' ');
            const std::string path = expandPath(rest.substr(0, split));
            const std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
            std::snprintf(g_termPath, sizeof g_termPath, "%s", path.c_str());
            std::snprintf(g_termText, sizeof g_termText, "%s", text.c_str());
            ::signal(SIGTERM, saveAndEnd);
        } else if (verb == "grandchild") {
            const pid_t child = ::fork();
            if (child == 0) {
                ::usleep(useconds_t(toNumber(rest)) * 1000);
                ::_exit(0);
            }
            logEvent(Entry("grandchild").number("pid", child));
        } else if (verb == "try-read") {
            const std::string path = expandPath(rest);
            int error = 0;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (fd < 0) {
                error = errno;
            } else if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
                error = EISDIR;
            } else {
                char byte;
                if (::read(fd, &byte, 1) < 0) error = errno;
            }
            if (fd >= 0) ::close(fd);
            logEvent(Entry("read")
                         .text("path", path)
                         .flag("ok", error == 0)
                         .text("error", error == 0 ? "" : std::strerror(error)));
        } else if (verb == "write-file") {
            const size_t split = rest.find(' ');
            const std::string path = expandPath(rest.substr(0, split));
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos && slash > 0) makePath(path.substr(0, slash));
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd >= 0) {
                writeAll(
                    fd, expand(split == std::string::npos ? std::string() : rest.substr(split + 1), counter));
                ::close(fd);
            }
        } else if (verb == "out-bytes" || verb == "err-bytes") {
            const std::string run(64 * 1024, 'y');
            for (long long left = toNumber(rest); left > 0; left -= (long long)run.size())
                writeAll(verb == "out-bytes" ? 1 : 2,
                         std::string_view(run).substr(
                             0, size_t(std::min<long long>(left, (long long)run.size()))));
        } else if (verb == "list-fds") {
            std::string fds = "[";
            if (DIR* folder = ::opendir("/proc/self/fd")) {
                while (const dirent* entry = ::readdir(folder)) {
                    char* end = nullptr;
                    const long fd = std::strtol(entry->d_name, &end, 10);
                    if (end != entry->d_name && *end == '\0' && fd != ::dirfd(folder))
                        addItem(fds, std::to_string(fd));
                }
                ::closedir(folder);
            }
            logEvent(Entry("fds").raw("fds", fds + ']'));
        } else if (verb == "swap-cwd-for-link") {
            const std::string cwd = currentPath();
            if (::rename(cwd.c_str(), (cwd + "-moved").c_str()) == 0) [[maybe_unused]]
                const int linked = ::symlink(expandPath(rest).c_str(), cwd.c_str());
        } else if (verb == "start-mcp") {
            startMCP(arguments, rest);
        } else if (verb == "exit") {
            finish(int(toNumber(rest)));
        }
    }
}

std::string readWhole(const std::string& path, bool& opened) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    opened = fd >= 0;
    if (fd < 0) return bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return bytes;
}

std::vector<Section> readScenario(const std::string& path) {
    std::vector<Section> sections;
    bool opened = false;
    const std::string text = readWhole(path, opened);
    for (const std::string& raw : split(text, '\n', false)) {
        std::string_view line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line == "call" || startsWith(line, "call ") || startsWith(line, "call*")) {
            Section section;
            section.reusable = startsWith(line, "call*");
            section.name = trimmed(line.substr(section.reusable ? 5 : 4));
            section.index = int(sections.size());
            sections.push_back(std::move(section));
            continue;
        }
        if (sections.empty()) continue;
        if (startsWith(line, "when "))
            sections.back().prefix = split(line.substr(5), ' ', true);
        else if (startsWith(line, "has "))
            sections.back().has.push_back(trimmed(line.substr(4)));
        else
            sections.back().actions.emplace_back(line);
    }
    return sections;
}

}  // namespace

int main(int argc, char** argv) {
    const Words arguments(argv + 1, argv + argc);
    std::string scenarioPath = env("FAKE_AI_TOOL_SCENARIO");
    std::string logPath = env("FAKE_AI_TOOL_LOG", scenarioPath + ".log");
    // In the product's box only the tools' own variables and the product's are passed on: the scenario
    // is then found in the folder the box shows for it.
    for (const char* folder : {"ORVENNA_AI_TOOLS_SHARED_FOLDER", "CLAUDE_CONFIG_DIR", "CODEX_HOME"}) {
        if (!scenarioPath.empty()) break;
        const std::string candidate = env(folder) + "/scenario.txt";
        if (env(folder).empty() || ::access(candidate.c_str(), R_OK) != 0) continue;
        scenarioPath = candidate;
        logPath = env(folder) + "/tool-log.jsonl";
    }
    if (scenarioPath.empty()) {
        std::fputs("fake-ai-tool: FAKE_AI_TOOL_SCENARIO is not set\n", stderr);
        return 2;
    }
    g_logPath = logPath;

    const std::vector<Section> sections = readScenario(scenarioPath);
    // Which sections earlier runs used, under a lock: runs may overlap.
    const std::string usedPath = scenarioPath + ".used";
    const int lockFd = ::open((usedPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0) ::lockf(lockFd, F_LOCK, 0);
    bool opened = false;
    const Words used = split(readWhole(usedPath, opened), '\n', true);
    const Section* chosen = nullptr;
    for (const Section& section : sections) {
        if (!section.reusable &&
            std::find(used.begin(), used.end(), std::to_string(section.index)) != used.end())
            continue;
        if (arguments.size() < section.prefix.size() ||
            !std::equal(section.prefix.begin(), section.prefix.end(), arguments.begin()))
            continue;
        bool all = true;
        for (const std::string& word : section.has)
            all = all && std::find(arguments.begin(), arguments.end(), word) != arguments.end();
        if (!all) continue;
        chosen = &section;
        break;
    }
    if (chosen && !chosen->reusable) {
        const int fd = ::open(usedPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            writeAll(fd, std::to_string(chosen->index) + '\n');
            ::close(fd);
        }
    }
    if (lockFd >= 0) ::close(lockFd);

    // The environment as a program sees it: the last of a repeated name counts.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const char* equal = std::strchr(*entry, '=');
        if (equal) variables[std::string(*entry, size_t(equal - *entry))] = equal + 1;
    }
    std::string environment = "{";
    for (const auto& [name, value] : variables) addItem(environment, quoted(name) + ':' + quoted(value));
    logEvent(Entry("start")
                 .raw("argv", textArray(arguments))
                 .text("cwd", currentPath())
                 .text("cwdMode", cwdMode())
                 .number("pid", ::getpid())
                 .raw("env", environment + '}')
                 .text("call", chosen ? chosen->name : "(none)"));
    if (!chosen) {
        std::fputs("fake-ai-tool: no call of the scenario matches these arguments\n", stderr);
        finish(3);
    }
    run(chosen->actions, arguments, 0, chosen->actions.size(), 0);
    finish(0);
}
