#pragma once
// Makes the product's log files safe to share. Every log line passes `redact`, installed as
// qsw::Logger's message filter (the product's own code logs with ORV_LOG); identifiers that must stay
// traceable across lines are logged as salted references; `prepareLogFolder` keeps the salt beside the logs
// and clears logs written under an older privacy version. The request senders' request lines (method
// and URL, status and URL) go through `redactRequestLine` instead, which keeps the endpoint readable.
//
// Threads: `redact` and `reference` may be called from any thread. The salt is the only shared state;
// its lock is held only to copy the salt out or swap the stored one in.
#include <QMap>
#include <QString>

namespace orv {

class AppLog {
public:
    AppLog() = delete;

    // The log privacy version kept in ".log-privacy-version".
    static constexpr int privacyVersion = 2;

    // The privacy-safe form of one finished message: the home folder becomes "~"; private keys,
    // Bearer and Basic credentials, JSON web tokens, credential and password assignments, secret keys,
    // URL paths and passwords, App Store Connect identifiers in paths, e-mail addresses, UUIDs and money
    // amounts are replaced; line ends become spaces, runs of blanks one space; more than 800
    // characters are cut and end in "… <truncated>". Pure; never fails.
    static QString redact(const QString& message);

    // `text` with only its secrets replaced, as `redact` replaces them: private keys and other PEM
    // blocks, Bearer and Basic credentials, JSON web tokens (bare ones too), credential and password
    // assignments, secret keys and URL passwords. Everything else stays as it is, line ends and length
    // too, so an error text keeps its meaning for the person who reads it. Every error text that
    // leaves the process (socket replies, tool answers) or reaches a file passes here. Pure; never
    // fails: a text whose redaction could not run to the end is withheld whole.
    static QString redactSecrets(const QString& text);

    // `kind`, "-" and eight lower-case hex digits of the SHA-256 of salt + `id` ("app" with an App
    // Store identifier, "acct" with an account's UUID text). Until `prepareLogFolder` has run the salt
    // is random per process.
    static QString reference(const QString& kind, const QString& id);

    // Keeps the reference salt in ".log-reference-salt" of `folder` (written once when missing) and uses
    // it from now on; when ".log-privacy-version" does not hold the current version, removes
    // "debugLog.txt", "agentLog.txt" and "milestones.txt" and writes the version. Answers whether the
    // old logs were removed. Call once at start, after the folder exists and before the first log
    // line. Never fails: an unwritable folder leaves the random salt in use.
    static bool prepareLogFolder(const QString& folder);

    // Regular-expression pattern (ICU syntax) → replacement template ("$1" is the first group) that
    // blanks identifiers in the request lines the request senders log.
    static const QMap<QString, QString>& requestLogReplacements();

    // A request sender's request line ("⬆️ GET: <url>", "⬇️ 200 returned for <url>") as the log keeps
    // it: its secrets replaced as `redactSecrets` does, its identifiers blanked by
    // `requestLogReplacements`, the endpoint left readable; flattened and cut as `redact` does. Pure;
    // never fails.
    static QString redactRequestLine(const QString& line);

    // Makes `redact` qsw::Logger's message filter, so every line of every channel is redacted, the
    // utility package's own lines and diagnostics included, and `redactRequestLine` the filter of the
    // request senders' request lines. Each program calls it at start (through
    // ProgramInfo::applyProcessConventions); the process's first `log` call makes sure of it too. Idempotent.
    static void installLogFilter();

    // Hands `message` to qsw::Logger with the caller's position; the installed filter redacts it.
    static void log(const QString& message, const char* file, int line, const char* function);
};

}  // namespace orv

// Logs one line of the product's own code, redacted, with the caller's file, line and function.
#define ORV_LOG(message) ::orv::AppLog::log((message), __FILE__, __LINE__, __func__)
