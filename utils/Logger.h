#pragma once
// The one log writer of every program. A line goes at once to standard error (never to standard
// output: that is the MCP server's protocol stream) and, shortly after and off the caller's thread,
// to the end of a plain UTF-8 log file; after a line that a full disk cut short, the next one starts a
// line of its own. The file is kept small by a roll: when the last roll is older than `rollInterval()`,
// the file is cut down to its last `maxLogFileSize()` bytes, starting at the first whole line of what
// is kept. A log call schedules a roll when the stored roll date lies more
// than `rollInterval()` away from now (either way) and this process has not tried one within that
// interval, so a file below the limit is not read again on every call.
//
// Every message passes the message filter first, on the console and in the file alike: the product
// installs its privacy redactor there at start (orv::AppLog), so the package's own lines are
// redacted as much as the product's.
//
// Threads: every function may be called from any thread. The file work (appends and rolls) runs on
// one worker thread owned by the logger, the serial "QSWLoggerQueue", one job at a time in the order
// the jobs were scheduled; a roll scheduled by a log call runs before that call's append.
// `logContents()` and `clearLogs()` run on the caller's thread and do not wait for that queue.
// At process exit the queue is drained; a line logged after that is written on the caller's thread.
//
// There are no instances: all state is process-wide and made on first use.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qsw {

class UserDefaults;

class Logger {
public:
    enum class Options {
        noFileInfo,  // leaves the bracketed file name, function and line out of the line
        // A request sender's line naming a request (method and URL, or a status for a URL), already
        // through the sender's own replacements: it passes the request-line filter when one is set.
        requestLine,
    };

    Logger() = delete;

    // Writes one line. A non-empty `options` list leaves out the file name, function and line.
    // With `suppressed` true the call does nothing at all. Never fails towards the caller.
    static void log(const QString& message, const QString& file, qint64 line, const QString& function,
                    const QList<Options>& options = {}, bool suppressed = false);

    // The whole log file as text, or "(No debug logs found)", "(Data error)" or "(String error)".
    static QString logContents();
    // Deletes the log file; a missing file or a failed removal is ignored.
    static void clearLogs();
    // Schedules one roll on the log queue and returns at once; it does not look at the time.
    static void rollIfNeeded();
    // Blocks until every append and roll scheduled so far has run. For tests and clean shutdown.
    static void waitForPendingWrites();

    // The file lines are appended to; absent until a program chooses its own.
    static std::optional<QString> logFileURL();
    static void setLogFileURL(const std::optional<QString>& path);
    static qint64 maxLogFileSize();  // bytes; 200,000
    static void setMaxLogFileSize(qint64 bytes);
    static double rollInterval();  // seconds; 3600
    static void setRollInterval(double seconds);

    // Console only: log lines go to standard error alone, and neither the log file nor the roll (nor
    // the defaults store it keeps its date in) is touched. For a program that owns no log file.
    static bool consoleOnly();
    static void setConsoleOnly(bool consoleOnly);
    // Put in front of every console line (log lines and diagnostics alike); empty by default.
    static void setConsolePrefix(const QString& prefix);

    // The file every file operation uses: `logFileURL()` when set, else "debugLog.txt" in the user's
    // Documents folder (the home folder when there is none).
    static QString resolvedLogFileURL();

    // The time of the last roll that found something to cut, kept in the user-defaults store under
    // "QSWLoggerLastRollDate"; the distant past when none is stored. Setting it writes the store at
    // once and forgets when a roll was last tried.
    static QDateTime lastRollDate();
    static void setLastRollDate(const QDateTime& date);

    // The filter every message passes before it is written; an empty one (the default) writes
    // messages as given. The filter runs on the caller's thread; a line whose filter throws is
    // written as "<log line withheld: filter failed>", and a line logged from inside the filter is
    // dropped.
    static void setMessageFilter(std::function<QString(const QString&)> filter);
    // The filter request lines (Options::requestLine) pass instead of the message filter; an empty
    // one (the default) leaves them to the message filter. It runs and fails as the message filter.
    static void setRequestLineFilter(std::function<QString(const QString&)> filter);
    // One diagnostic line on the console only (standard error), after the message filter: for the
    // code the logger itself stands on (the defaults store, its own file errors) and for text that
    // was printed rather than logged. Touches neither the log file nor the roll.
    static void writeDiagnostic(const QString& text);

    // Test seams. An empty provider (the default) reads the real clock; a null store (the default)
    // is `UserDefaults::standard()`. Either change also forgets when a roll was last tried.
    static void setNowProvider(std::function<QDateTime()> now);
    static void setDefaultsStore(UserDefaults* store);
};

}  // namespace qsw

// Logs `message` with the caller's file, line and function.
#define QSW_LOG(message) \
    ::qsw::Logger::log((message), QStringLiteral(__FILE__), __LINE__, QString::fromUtf8(__func__))
// The same with a list of `qsw::Logger::Options`.
#define QSW_LOG_OPTS(message, options) \
    ::qsw::Logger::log((message), QStringLiteral(__FILE__), __LINE__, QString::fromUtf8(__func__), (options))
