#pragma once
// Small helpers shared by every test suite: temporary folders and waiting on the event loop
// without sleeping.
#include <QString>
#include <QTemporaryDir>
#include <functional>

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

}  // namespace orvtest
