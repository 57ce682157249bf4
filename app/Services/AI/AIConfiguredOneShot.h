#pragma once
// The single entry of the application's AI helpers outside the chat (listing edit suggestions
// "listing-edit" 180 s, listing fixes "listing-fix" 300 s, listing reviews "listing-review" 300 s,
// review reply suggestions "review-reply" 180 s): one answer from whatever AI tool the user set up,
// with the model, context window and effort of the settings.
//
// It picks the backend (AIBackend::chatBackend over the installed ones), finds its tool, runs the
// prompt through AIOneShot in a fresh empty folder ("orvenna-<purpose>-<UUID>" in the temporary
// folder, a ScratchFolder removed afterwards whatever happened) without the MCP server (the prompt carries
// all the data), and books the tokens used on this program's usage file (failed runs too).
//
// `done` gets none when no AI tool is usable (no backend chosen or installed, or its tool not found:
// the caller asks the user to set one up; a tool still being searched for counts as not found), else
// the run's outcome unchanged, success or failure. isAuthFailure() on its error tells a signed-out tool.
//
// Main thread: the settings, the backend and the tool are read on it; the run goes on a worker; `done`
// runs exactly once on the main thread, never inside this call, and not at all when `context` is
// destroyed first (the folder is removed and the usage booked all the same).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Services/AI/AIOneShot.h"

namespace orv {

class BinaryResolver;
class DataStore;

class AIConfiguredOneShot {
public:
    AIConfiguredOneShot() = delete;

    struct Environment {
        // Default: BinaryResolver::shared().
        BinaryResolver* resolver = nullptr;
        // Passed to the run.
        AIOneShot::Environment oneShot;
        // Default: QDir::tempPath().
        QString temporaryFolder;
        // Default: the current time.
        std::function<QDateTime()> now;
    };

    static void runConfigured(DataStore& store, const QString& prompt, const QString& purpose,
                              double timeoutSeconds, QObject* context,
                              std::function<void(std::optional<AIOneShot::Outcome>)> done) {
        runConfigured(store, prompt, purpose, timeoutSeconds, context, std::move(done), Environment());
    }
    static void runConfigured(DataStore& store, const QString& prompt, const QString& purpose,
                              double timeoutSeconds, QObject* context,
                              std::function<void(std::optional<AIOneShot::Outcome>)> done,
                              Environment environment);
};

}  // namespace orv
