#pragma once
// How the agent's AI runs (reports, the listing wording check) reach the user's AI tools: which are
// installed, where a tool's executable is, and one run of it. standard() is the real thing; tests
// script each member. Members are called on the main thread, except that installedBackends and
// resolve may run on a worker.
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

#include "Services/AI/AIOneShot.h"
#include "Services/AI/BinaryResolver.h"
#include "platform/ScratchFolder.h"

namespace orv {

struct AIToolAccess {
    std::function<QList<AIBackend>()> installedBackends;
    std::function<std::optional<QString>(AIBackend)> resolve;
    // Answers once, later, on the main thread, unless `context` is gone.
    std::function<void(AIOneShot::Request, QObject* context, std::function<void(AIOneShot::Outcome)>)> runAI;

    // The shared BinaryResolver and AIOneShot::runAsync for every member left unset.
    AIToolAccess withDefaults() const {
        AIToolAccess access = *this;
        if (!access.installedBackends)
            access.installedBackends = [] { return BinaryResolver::shared().installedBackends(); };
        if (!access.resolve)
            access.resolve = [](AIBackend backend) { return BinaryResolver::shared().resolve(backend); };
        if (!access.runAI)
            access.runAI = [](AIOneShot::Request request, QObject* context,
                              std::function<void(AIOneShot::Outcome)> done) {
                AIOneShot::runAsync(std::move(request), context, std::move(done));
            };
        return access;
    }

    // A new folder only this user can enter: <temporaryFolder>/<prefix><UUID>, removed with
    // ScratchFolder::remove() (never through a link the tool left). Absent when it can't be made;
    // errno says why.
    static std::optional<ScratchFolder> makeWorkFolder(const QString& temporaryFolder,
                                                       const QString& prefix) {
        return ScratchFolder::make(temporaryFolder, prefix);
    }
};

}  // namespace orv
