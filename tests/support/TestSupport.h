#pragma once
// Small helpers shared by every test suite: temporary folders, waiting on the event loop without
// sleeping, instants, scoped environment variables, whole-file reads and writes, and capturing
// stderr.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <functional>
#include <optional>

namespace orvtest {

// Runs the Qt event loop until `done` answers true or `timeoutMs` passes; answers `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Spins the event loop once so that queued calls already posted get delivered.
void drainEvents();

// An instant: from its parts on the UTC clock; from a day text ("2025-03-04") and a UTC time; or
// from an ISO-8601 text, with the offset it is written with ("2025-05-02T01:00:00+02:00").
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);
QDateTime utc(const QString& day, int hour, int minute = 0);
QDateTime utc(const char* isoText);

// A private temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The folder holding the built executables (Orvenna, OrvennaAgent, orvenna-mcp).
QString bundleDir();

// Sets (or, with no value, removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The whole file, or empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the whole file, replacing it and making its folder as needed; a failure fails the calling test (use
// ASSERT_NO_FATAL_FAILURE where later steps depend on it).
void writeFile(const QString& path, const QByteArray& bytes);
// The permission bits of a path (not following a final link: lstat), 0 when it does not exist.
unsigned modeOf(const QString& path);

// Python for a test program that prints how attempts end: answer(attempt) is "ok", or the name of the
// errno its OSError carries. It imports errno and socket.
inline constexpr const char* kPythonAnswer = R"(
import errno, socket
def answer(attempt):
    try:
        attempt()
        return 'ok'
    except OSError as e:
        return errno.errorcode.get(e.errno, str(e.errno))
)";

// One of this computer's own IPv4 addresses other than its loopback's (a test's listeners on 0.0.0.0
// are reached there), empty when it has none.
QString ownAddress();

// Collects what is written to standard error (file descriptor 2) while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Stops capturing and answers everything written so far.
    QString text();

private:
    void restore();
    QTemporaryFile m_file;
    int m_saved = -1;
};

}  // namespace orvtest
