#pragma once
// "Is the application running": the application holds a lock file (QLockFile) in the programs'
// runtime folder for as long as it runs; the agent asks whether someone holds it. A lock left by a
// process that is gone counts as not held.
#include <QString>

namespace orv {

class ApplicationInstanceLock {
public:
    ApplicationInstanceLock() = delete;

    static constexpr const char* fileName = "com.quistralworks.Orvenna.lock";

    // The lock file in `runtimeFolder`.
    static QString path(const QString& runtimeFolder);
    // Whether a live process holds the lock. Never takes it for longer than the check.
    static bool isHeld(const QString& runtimeFolder);
};

}  // namespace orv
