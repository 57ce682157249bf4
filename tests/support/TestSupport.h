#pragma once
// Small helpers shared by every test suite: temporary folders and waiting on the event loop
// without sleeping.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace orvtest {

// Runs the Qt event loop until `done` answers true or `timeoutMs` passes; answers `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Spins the event loop once so that queued calls already posted get delivered.
void drainEvents();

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

}  // namespace orvtest
