#include "app/Services/AI/AIConfiguredOneShot.h"

#include <QDir>
#include <QPointer>

#include "Services/AI/BinaryResolver.h"
#include "Services/Storage/DataStore.h"
#include "platform/ScratchFolder.h"
#include "utils/WorkerCall.h"

namespace orv {

void AIConfiguredOneShot::runConfigured(DataStore& store, const QString& prompt, const QString& purpose,
                                        double timeoutSeconds, QObject* context,
                                        std::function<void(std::optional<AIOneShot::Outcome>)> done,
                                        Environment environment) {
    QPointer<QObject> guard(context);
    // Posted with the application as context (a worker cannot know whether `context` still lives); the
    // guard decides on the main thread.
    const auto answer = [guard, done](std::optional<AIOneShot::Outcome> outcome) {
        qsw::mainAsync(nullptr, [guard, done, outcome = std::move(outcome)] {
            if (guard) done(outcome);
        });
    };
    BinaryResolver& resolver = environment.resolver ? *environment.resolver : BinaryResolver::shared();
    const SyncSettings settings = store.settings();
    const std::optional<AIBackend> backend =
        AIBackend::chatBackend(settings.aiBackend, resolver.installedBackends());
    if (!backend) return answer(std::nullopt);
    const std::optional<QString> binary = resolver.resolve(*backend);
    if (!binary) return answer(std::nullopt);

    AIOneShot::Request request;
    request.backend = *backend;
    request.binary = *binary;
    request.prompt = prompt;
    request.modelID = backend->model(settings);
    request.modelContextWindow = backend->contextWindow(*request.modelID, settings);
    request.reasoningEffort = backend->effectiveEffort(*request.modelID, settings);
    request.timeoutSeconds = timeoutSeconds;
    request.purpose = purpose;
    const QString temporary =
        environment.temporaryFolder.isEmpty() ? QDir::tempPath() : environment.temporaryFolder;

    AIUsageStore* usage = &store.aiUsage();
    // The run goes on when `context` goes; only the program's exit stops it, as its time limit would.
    const qsw::CancelToken exiting;
    qsw::runOnWorker<AIOneShot::Outcome>(
        context, exiting,
        [request, environment = std::move(environment), usage, temporary, purpose, exiting]() mutable {
            const std::optional<ScratchFolder> folder =
                ScratchFolder::make(temporary, QStringLiteral("orvenna-%1-").arg(purpose));
            // Not made: the run's own launch failure says so.
            request.workingDirectory =
                folder ? folder->path()
                       : QDir(temporary).filePath(QStringLiteral("orvenna-%1-unmade").arg(purpose));
            const AIOneShot::Outcome outcome = AIOneShot::run(request, environment.oneShot, exiting);
            if (folder) folder->remove();
            const QDateTime now = environment.now ? environment.now() : QDateTime::currentDateTimeUtc();
            // The store is the program's; the booking runs on the main thread while the program does.
            qsw::mainAsync(nullptr, [usage, outcome, backend = request.backend, now] {
                if (outcome.usage) usage->record(*outcome.usage, backend, now);
            });
            return outcome;
        },
        [done](qsw::WorkerOutcome<AIOneShot::Outcome> outcome) {
            if (outcome.value) done(*outcome.value);
        });
}

}  // namespace orv
