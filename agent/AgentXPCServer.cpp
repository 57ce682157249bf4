/*
 * Carries out the requests that arrive on the agent's socket. handle() defers each one to a later
 * turn of the main thread, where perform() finds its handler in a table checked at compile time
 * and either leaves the answer to the handler or sends a null before or after it. Handlers look
 * things up in the data store and pass the work to the backends, whose callbacks hold a copy of
 * the Reply and answer later. When the work itself fails, the reason travels inside a normal
 * answer; reply.fail() is for requests that were refused or could not be carried out.
 */
#include "agent/AgentXPCServer.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <array>
#include <memory>
#include <tuple>
#include <type_traits>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Agent/IntegrationFetchOutcome.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ListingService.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/DataStore.h"
#include "agent/ASCAppDiscoveryService.h"
#include "agent/AgentBackends.h"
#include "agent/MCPLaunchRegistry.h"
#include "agent/OrphanedStateSweep.h"
#include "platform/AppLog.h"
#include "utils/Check.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"

namespace orv {

namespace {

// An empty optional becomes JSON null, which a client can tell apart from an empty text.
QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue();
}

// App Store Connect resource identifiers: letters, digits and hyphens.
bool isResourceID(const QString& id) {
    // For example “a1b2-3” matches, while an empty text, “a/b” and a run of 129 letters do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,128}$"));
    return pattern.match(id).hasMatch();
}

using Op = AgentProtocol::Op;

// An operation's handler, bound to its row: it gets the row's arguments as values<Op>() decodes them,
// and the Reply too when the row has it answer; otherwise it only starts the work.
using Invoke = void (*)(AgentXPCServer& server, const QJsonObject& args,
                        const AgentSocketServer::Reply& reply);
// One entry of perform()'s table. `op` and `answers` serve the compile-time comparison with
// AgentProtocol's rows; serving a request uses only `invoke`.
struct OperationHandler {
    Op op;
    // Whether it answers through the Reply, told by the handler's own parameters.
    bool answers;
    Invoke invoke;
};

// Tells whether a handler can be called with a row's decoded values, with or without the Reply
// after them. The values come as a tuple type, which the specialisation takes apart.
template <class Handler, class Values, bool withReply>
struct Takes;
template <class Handler, class... Values, bool withReply>
struct Takes<Handler, std::tuple<Values...>, withReply> {
    static constexpr bool value =
        withReply
            ? std::is_invocable_v<Handler, AgentXPCServer&, const Values&..., const AgentSocketServer::Reply&>
            : std::is_invocable_v<Handler, AgentXPCServer&, const Values&...>;
};

// Makes the table entry of one operation. The handler is a template argument, so the lambda
// captures nothing and converts to the plain function pointer that Invoke is, and the entry can be
// a compile-time constant. For refresh, the call with an app ID and a Reply fits and `answers` is
// true; refreshAll takes neither, so `answers` is false.
template <Op op, auto handler>
constexpr OperationHandler bind() {
    using Values = decltype(AgentProtocol::values<op>(QJsonObject()));
    constexpr bool answers = Takes<decltype(handler), Values, true>::value;
    static_assert(answers || Takes<decltype(handler), Values, false>::value,
                  "a handler takes its row's arguments, in the row's order and of its types (and the Reply "
                  "when it answers)");
    return {op, answers,
            [](AgentXPCServer& server, const QJsonObject& args, const AgentSocketServer::Reply& reply) {
                std::apply(
                    [&](const auto&... values) {
                        if constexpr (answers)
                            (server.*handler)(values..., reply);
                        else
                            (server.*handler)(values...);
                    },
                    AgentProtocol::values<op>(args));
            }};
}

// One per row: no default, so a row without a handler leaves the table short and does not compile.
using OperationHandlers = std::array<OperationHandler, AgentProtocol::operationCount>;

// Each handler sits at its operation's row, and is of the kind the row's reply form calls for.
constexpr bool handlersMatchRows(const OperationHandlers& handlers) {
    constexpr AgentProtocol::Operations rows = AgentProtocol::table();
    // Comparing `op` catches two entries in swapped places. Comparing `answers` catches a handler
    // that takes the Reply in a row where perform() sends the null, which would answer twice, and
    // one without the Reply in a byHandler row, which would never answer.
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        const bool answers = rows[i].reply == AgentProtocol::ReplyForm::byHandler;
        if (handlers[i].op != rows[i].op || handlers[i].answers != answers) return false;
    }
    return true;
}

}  // namespace

// The change count starts at the store's present value, so the configuration loaded before this
// server existed is not taken for a new change by the first configDidChange().
AgentXPCServer::AgentXPCServer(DataStore& store, AgentBackends& backends, ASCAppDiscoveryService& discovery,
                               Environment environment, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_backends(backends),
      m_discovery(discovery),
      m_environment(std::move(environment)),
      m_handledConfigChanges(store.configChangeCount()) {}

QDateTime AgentXPCServer::launchedAt() {
    // The first call fixes the time for the rest of the process; a caller that wants the moment of
    // start-up has to make that call then.
    static const QDateTime first = QDateTime::currentDateTimeUtc();
    return first;
}

// Tries three sources in order: the message for a key whose role denies access, the error's own
// details, and last the general message. Rethrowing is the way to get at the exception behind the
// pointer; one without details, or not derived from std::exception, falls through to the last
// step. `error` must not be null, so callers put AgentBackends::unavailable() in its place when a
// read gave neither a result nor an error.
QString AgentXPCServer::failureText(const std::exception_ptr& error) {
    if (const auto denied = ASCErrorText::deniedAccess(error)) return ASCErrorText::keyRoleMessage(*denied);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (const auto details = ASCErrorText::details(e)) return *details;
    } catch (...) {
    }
    // As every other App Store Connect failure reads: an answer without words is a sentence naming
    // its status, never the log's "HTTP status 404".
    return ASCErrorText::message(error);
}

AgentStatus AgentXPCServer::makeStatus() const {
    AgentStatus status;
    status.agentVersion = m_environment.agentVersion;
    status.bundlePath = m_environment.bundlePath;
    if (!m_environment.executablePath.isEmpty()) {
        const QFileInfo executable(m_environment.executablePath);
        // Read from disk for each status, so a file replaced while the agent runs shows its new
        // time beside the unchanged launchedAt. If the file is missing, the field stays unset.
        if (executable.exists()) status.executableModifiedAt = executable.lastModified().toUTC();
    }
    status.launchedAt = launchedAt();
    status.syncingAppIDs = m_backends.syncingAppIDs();
    status.syncProgress = m_backends.syncProgress();
    status.ratingsFetch = m_backends.ratingsFetch();
    status.availableApps = m_discovery.allPending();
    return status;
}

void AgentXPCServer::handle(const AgentSocketServer::Request& request,
                            const AgentSocketServer::Reply& reply) {
    // A request whose operation is not known has a null pointer here; it is still passed on, and
    // perform() answers it with a failure.
    const std::optional<Op> op = request.operation ? std::optional(request.operation->op) : std::nullopt;
    if (op == Op::hello)
        ORV_LOG(QStringLiteral("Agent: hello from client ") +
                std::get<0>(AgentProtocol::values<Op::hello>(request.args)));
    if (op == Op::quit) ORV_LOG(QString::fromLatin1(quitLogLine));
    // The request and the Reply are copied, since the references end with this call. The try
    // covers only what a handler does before it returns: callbacks that the backends run later are
    // outside it and have to report their errors themselves.
    qsw::mainAsync(this, [this, request, reply] {
        try {
            perform(request, reply);
        } catch (const std::exception& e) {
            ORV_LOG(QStringLiteral("Agent: operation %1 failed: %2")
                        .arg(request.op, QString::fromUtf8(e.what())));
            reply.fail(QStringLiteral("The agent could not carry out the operation."));
        }
    });
}

void AgentXPCServer::perform(const AgentSocketServer::Request& request, const Reply& reply) {
    // A new operation needs its bind() line at the same position as its row in AgentProtocol's
    // table.
    static constexpr OperationHandlers handlers{{
        bind<Op::hello, &AgentXPCServer::hello>(),
        bind<Op::status, &AgentXPCServer::status>(),
        bind<Op::refresh, &AgentXPCServer::refresh>(),
        bind<Op::refreshAll, &AgentXPCServer::refreshAll>(),
        bind<Op::refreshRatings, &AgentXPCServer::refreshRatings>(),
        bind<Op::refreshListing, &AgentXPCServer::refreshListing>(),
        bind<Op::fetchListingVersion, &AgentXPCServer::fetchListingVersion>(),
        bind<Op::fetchScreenshots, &AgentXPCServer::fetchScreenshots>(),
        bind<Op::refreshReviews, &AgentXPCServer::refreshReviews>(),
        bind<Op::requestBackfill, &AgentXPCServer::requestBackfill>(),
        bind<Op::fetchIntegrationNow, &AgentXPCServer::fetchIntegrationNow>(),
        bind<Op::dismissInsights, &AgentXPCServer::dismissInsights>(),
        bind<Op::generateReport, &AgentXPCServer::generateReport>(),
        bind<Op::configDidChange, &AgentXPCServer::configDidChange>(),
        bind<Op::appsAdded, &AgentXPCServer::appsAdded>(),
        bind<Op::acknowledgeAvailableApps, &AgentXPCServer::acknowledgeAvailableApps>(),
        bind<Op::checkSchedule, &AgentXPCServer::checkSchedule>(),
        bind<Op::requestNotificationAuthorization, &AgentXPCServer::requestNotificationAuthorization>(),
        bind<Op::registerMCPLaunch, &AgentXPCServer::registerMCPLaunch>(),
        bind<Op::startMCPLaunch, &AgentXPCServer::startMCPLaunch>(),
        bind<Op::confirmMCPLaunch, &AgentXPCServer::confirmMCPLaunch>(),
        bind<Op::quit, &AgentXPCServer::quit>(),
    }};
    static_assert(handlersMatchRows(handlers),
                  "a handler is out of its operation's place, or answers where its row has the null sent");
    const AgentProtocol::Operation* operation = request.operation;
    if (!QSW_CHECK(operation)) return reply.fail(QStringLiteral("Unknown operation."));
    // The Op's numeric value serves as the index, so the enum and the rows must keep the same
    // order.
    const OperationHandler& handler = handlers[std::size_t(operation->op)];
    switch (operation->reply) {
        case AgentProtocol::ReplyForm::byHandler:
            return handler.invoke(*this, request.args, reply);
        case AgentProtocol::ReplyForm::nullFirst:
            // The client is released before the work begins, so it learns nothing of how the work
            // went.
            reply.send();
            return handler.invoke(*this, request.args, reply);
        case AgentProtocol::ReplyForm::nullAfter:
            // The null follows the handler's return. It tells that the handler's own steps are
            // done, not that work it handed to the backends has ended.
            handler.invoke(*this, request.args, reply);
            return reply.send();
    }
}

// Both folders are resolved before they are compared, so two spellings of the same folder agree. A
// hello that names no folder is accepted. The client's name is not used here because handle() has
// logged it already.
void AgentXPCServer::hello(const QString&, const std::optional<QString>& dataFolder, const Reply& reply) {
    if (dataFolder && AgentSocketPath::resolvedDataRoot(*dataFolder) !=
                          AgentSocketPath::resolvedDataRoot(m_store.rootURL())) {
        ORV_LOG(QStringLiteral("Agent: hello from a client of another data folder; refused"));
        return reply.fail(QString::fromLatin1(otherDataFolderText));
    }
    reply.send(makeStatus().toJson());
}

void AgentXPCServer::status(const Reply& reply) {
    reply.send(makeStatus().toJson());
}

// The answer is null after a successful refresh and a text otherwise; an untracked app is also
// answered with a text, not through reply.fail().
void AgentXPCServer::refresh(const QString& appID, const Reply& reply) {
    const auto app = m_store.app(appID);
    if (!app) return reply.send(QString::fromLatin1(untrackedText));
    m_backends.refresh(*app, this, [reply](std::exception_ptr error) {
        reply.send(error ? QJsonValue(ASCErrorText::message(error)) : QJsonValue());
    });
}

void AgentXPCServer::refreshAll() {
    m_backends.refreshAll();
}

// An untracked app is passed over in silence: the handler has no Reply, and perform() sends the
// same null either way.
void AgentXPCServer::refreshRatings(const QString& appID) {
    if (m_store.app(appID)) m_backends.refreshRatings(appID);
}

void AgentXPCServer::refreshListing(const QString& appID, const Reply& reply) {
    readListing(appID, std::nullopt, reply);
}

void AgentXPCServer::fetchListingVersion(const QString& appID, const QString& versionID, const Reply& reply) {
    readListing(appID, versionID, reply);
}

// Serves both listing operations; without a version ID it reads the app's listing as a whole. The
// configuration is reloaded first, so an app the application saved a moment ago is found.
void AgentXPCServer::readListing(const QString& appID, const std::optional<QString>& versionID,
                                 const Reply& reply) {
    m_store.reloadConfig();
    const auto app = m_store.app(appID);
    if (!app) return reply.send(QString::fromLatin1(untrackedText));
    // `done` may run long after this method has returned, so it holds its own copies of the app
    // and the Reply. `self` turns null if the server is destroyed, and the review is then left
    // out.
    QPointer<AgentXPCServer> self(this);
    auto done = [this, self, reply, app = *app](std::optional<ListingSnapshot> listing,
                                                std::exception_ptr error) {
        if (error || !listing)
            return reply.send(failureText(error ? error : AgentBackends::unavailable("The listing")));
        // The answer goes out before the review starts, so the client waits for the reading alone.
        reply.send();
        if (self) m_backends.reviewListing(app, *listing);
    };
    if (!versionID) return m_backends.readListing(*app, this, done);
    // An ID of the wrong form cannot name a version, so it gets the answer for a version that is
    // gone and no request is made.
    if (!isResourceID(*versionID))
        return reply.send(
            ListingService::ListingError::text(ListingService::ListingError::Kind::versionGone));
    m_backends.readListingVersion(*app, *versionID, this, done);
}

void AgentXPCServer::refreshReviews(const QString& appID, const Reply& reply) {
    m_store.reloadConfig();
    const auto app = m_store.app(appID);
    if (!app) return reply.send(QString::fromLatin1(untrackedText));
    QPointer<AgentXPCServer> self(this);
    m_backends.readReviews(*app, 900, this, [this, self, reply, app = *app](std::exception_ptr error) {
        // A failed reading ends here: the review of the new texts and the fetch of a missing
        // average below follow only a successful one, and the client is not told how they go.
        if (error) return reply.send(failureText(error));
        reply.send();
        if (!self) return;
        m_backends.reviewReviews(app);
        m_backends.fetchRatingsAverageIfMissing(app.id);
    });
}

void AgentXPCServer::requestBackfill(const QString& appID, const Reply& reply) {
    const auto app = m_store.app(appID);
    // Even the unknown app is reported as a BackfillOutcome, so the client decodes one form of
    // answer in every case.
    if (!app) return reply.send(BackfillOutcome(BackfillOutcome::Case::unknownApp).toJson());
    m_backends.requestBackfill(*app, this,
                               [reply](BackfillOutcome outcome) { reply.send(outcome.toJson()); });
}

void AgentXPCServer::dismissInsights(const QString& appID, const QStringList& ids, const Reply& reply) {
    // The insights file is named after the app: only a tracked app's is touched.
    const bool tracked = m_store.app(appID).has_value();
    // Answers with the size of what dismiss() returns, as a JSON number. An untracked app and an
    // empty list of IDs both give 0 without a call to dismiss().
    reply.send(
        tracked && !ids.isEmpty()
            ? double(m_store.storedInsights().dismiss(ids, appID, QDateTime::currentDateTimeUtc()).size())
            : 0.0);
}

void AgentXPCServer::generateReport(const QString& appID, const QString& cadence, const Reply& reply) {
    static const QStringList cadences{QStringLiteral("weekly"), QStringLiteral("monthly"),
                                      QStringLiteral("annual")};
    // The match is exact, so “Weekly” is refused. This test comes before the app's, so a request
    // with both wrong is told about the cadence.
    if (!cadences.contains(cadence))
        return reply.send(QStringLiteral("Unknown report cadence “%1”.").arg(cadence));
    if (!m_store.app(appID)) return reply.send(QStringLiteral("That app is no longer tracked."));
    m_backends.generateReport(appID, cadence, this,
                              [reply](std::optional<QString> text) { reply.send(optionalText(text)); });
}

void AgentXPCServer::acknowledgeAvailableApps(const QStringList& ids) {
    // The set drops IDs that the client listed twice.
    m_discovery.acknowledge(QSet<QString>(ids.begin(), ids.end()));
}

void AgentXPCServer::requestNotificationAuthorization(const Reply& reply) {
    m_backends.requestNotificationAuthorization(this, [reply](bool granted, bool denied) {
        reply.send(QJsonObject{{QStringLiteral("granted"), granted}, {QStringLiteral("denied"), denied}});
    });
}

// The launch is filed under the ID of the connection that asked. The listener ends all launches of
// that ID when the connection closes, so a client has to keep its connection open for as long as
// the launch should count.
void AgentXPCServer::registerMCPLaunch(const QString& digest, const Reply& reply) {
    // Known while its connection is open: one already gone would never end it.
    if (!m_environment.launches || !reply.isConnectionOpen() ||
        !m_environment.launches->add(digest, reply.connectionID()))
        return reply.fail(QStringLiteral("The launch could not be registered."));
    reply.send();
}

void AgentXPCServer::startMCPLaunch(const QString& digest, const QString& process, const Reply& reply) {
    bool ok = false;
    const pid_t run = pid_t(process.toInt(&ok));
    // `ok` is tested before start() is called: for a text such as “12a”, toInt() gives 0, and that
    // must not be taken for a process number.
    if (!m_environment.launches || !ok || !m_environment.launches->start(digest, reply.connectionID(), run))
        return reply.fail(QStringLiteral("The launch's process could not be named."));
    reply.send();
}

void AgentXPCServer::confirmMCPLaunch(const QString& token, const Reply& reply) {
    // Two callers share this lambda, the registry and the timer below. The answered() test keeps
    // the timer from logging a refusal when the registry has confirmed the launch in the meantime.
    const auto answer = [reply](bool confirmed) {
        if (!confirmed && !reply.answered())
            ORV_LOG(
                QStringLiteral("Agent: the MCP server's launch is no run's going now, or it is not of "
                               "that run"));
        reply.send(confirmed);
    };
    if (!m_environment.launches) return answer(false);
    // A run whose process is not named yet is waited for, a while: its start was told on another
    // connection, which may come in later than its server's question.
    QTimer::singleShot(MCPLaunchRegistry::startWaitMs, this, [answer] { answer(false); });
    // The process to compare is taken from the connection's peer, not from the request, so the
    // client has no say in it. The timer is already running here, so the question gets its answer
    // even if the registry never calls back.
    m_environment.launches->confirm(token, reply.peerProcess(), answer);
}

void AgentXPCServer::quit() {
    // The closure keeps its own copy of the callback. Waiting quitDelayMs lets this method return
    // at once, which gives the event loop a chance to send the answer before the agent ends. An
    // empty callback does nothing.
    auto terminate = m_environment.terminate;
    QTimer::singleShot(m_environment.quitDelayMs, this, [terminate] {
        if (terminate) qsw::runCallback("agent quit", terminate);
    });
}

void AgentXPCServer::fetchScreenshots(const QString& appID, const QString& versionID,
                                      const std::optional<QString>& locale, const Reply& reply) {
    // Each outcome takes this form, an object with both keys. A success has screenshots and a null
    // failure; a failure has a null in place of the screenshots and a text.
    const auto answer = [reply](const std::optional<VersionScreenshots>& screenshots,
                                const std::optional<QString>& failure) {
        reply.send(QJsonObject{
            {QStringLiteral("screenshots"), screenshots ? QJsonValue(screenshots->toJson()) : QJsonValue()},
            {QStringLiteral("failure"), optionalText(failure)}});
    };
    m_store.reloadConfig();
    const auto app = m_store.app(appID);
    if (!app) return answer(std::nullopt, QString::fromLatin1(untrackedText));
    Account account;
    // Both calls report an unusable account or key by throwing a ListingError, whose description
    // becomes the failure text. Other exceptions pass through to the catch in handle(), which
    // fails the request.
    try {
        account = ListingService::requireAccount(*app, m_store);
        ListingService::requireListingKey(account, *app);
    } catch (const ListingService::ListingError& e) {
        return answer(std::nullopt, e.description());
    }
    if (!isResourceID(versionID))
        return answer(std::nullopt,
                      ListingService::ListingError::text(ListingService::ListingError::Kind::versionGone));
    m_backends.readVersionScreenshots(
        account, versionID, locale, this,
        [answer](std::optional<VersionScreenshots> screenshots, std::exception_ptr error) {
            if (error || !screenshots)
                return answer(
                    std::nullopt,
                    failureText(error ? error
                                      : AgentBackends::unavailable(QStringLiteral("Reading screenshots"))));
            answer(screenshots, std::nullopt);
        });
}

// Fetches one integration for its apps in turn and answers once with the number fetched and the
// failures by app ID. A failed app does not stop the rest: if the first of two fails and the
// second succeeds, the answer has a count of 1 and one failure.
void AgentXPCServer::fetchIntegrationNow(const QString& integrationID, const Reply& reply) {
    // What the steps share between callbacks. It is held by shared pointer because this method
    // returns while the first fetch may still be running.
    struct Run {
        IntegrationFetchOutcome outcome{0};
        Integration integration;
        QList<TrackedApp> apps;
        qsizetype next = 0;
        AgentSocketServer::Reply reply;
    };
    auto run = std::make_shared<Run>();
    run->reply = reply;
    // Text that is not a UUID gives a null QUuid, which is answered like an integration that was
    // not found.
    const QUuid id = QUuid::fromString(integrationID);
    const auto integration = id.isNull() ? std::nullopt : m_store.integration(id);
    if (!integration) {
        // Failures are otherwise keyed by app ID; this fixed key stands for one that concerns the
        // integration as a whole.
        run->outcome.failures.insert(QStringLiteral("Integration"),
                                     QStringLiteral("That integration no longer exists."));
        return reply.send(run->outcome.toJson());
    }
    if (!IntegrationProviderDescriptor::enabledIDs().contains(integration->providerID)) {
        run->outcome.failures.insert(QStringLiteral("Integration"),
                                     QStringLiteral("That integration is currently disabled."));
        return reply.send(run->outcome.toJson());
    }
    run->integration = *integration;
    // Only apps that are tracked and have a resource in this integration are fetched. With none,
    // the first step finds the list finished and answers at once with a count of 0 and no
    // failures.
    for (const TrackedApp& app : m_store.storedApps())
        if (integration->resourceByAppID.contains(app.id)) run->apps.append(app);
    // One app after another; the reply follows the last.
    auto step = std::make_shared<std::function<void()>>();
    // The step holds a shared pointer to itself, which keeps it alive from one callback to the
    // next after this method has returned.
    QPointer<AgentXPCServer> self(this);
    *step = [this, self, run, step] {
        // With two apps, `next` is 0 and then 1 as each fetch starts; the third entry finds 2 >= 2
        // and answers. If the server is gone, the answer goes out early with what has been
        // gathered so far.
        if (!self || run->next >= run->apps.size()) {
            run->reply.send(run->outcome.toJson());
            *step = nullptr;  // ends the cycle between the step and itself
            return;
        }
        const TrackedApp app = run->apps.at(run->next++);
        m_backends.fetchIntegration(run->integration, app, this, [run, step, app](std::exception_ptr error) {
            if (error)
                run->outcome.failures.insert(app.id, AgentBackends::describe(error));
            else
                ++run->outcome.fetchedAppCount;
            if (*step) (*step)();
        });
    };
    (*step)();
}

void AgentXPCServer::configDidChange() {
    // When the file could not be read, the handled count stays as it is, so the change is still
    // seen as new at the next announcement that can be read.
    if (m_store.reloadConfig() == DataStore::ConfigReload::unread) return;
    // Every save the application announces starts the sales pass, changed or not: the save that adds
    // an account's vendor number may have been read already by an operation that came first.
    // The rest follows a change since the last announced save, whichever reload took it.
    const bool changed = m_store.configChangeCount() != m_handledConfigChanges;
    // Say the handled count is 4 and a listing request reloads the new configuration, which makes
    // the store's count 5. The reload above then finds nothing new, yet 5 differs from 4 and the
    // change is still followed up. Taking the count over here keeps the next announcement from
    // repeating that work.
    m_handledConfigChanges = m_store.configChangeCount();
    if (changed) {
        m_store.storedInsights().invalidateAll();
        OrphanedStateSweep::run(m_store);
    }
    m_backends.runSalesImportAfterPause();
    if (!changed) return;
    m_discovery.reconcile();
    m_discovery.scan();
}

void AgentXPCServer::appsAdded(const QStringList& appIDs) {
    // The application saved these apps in its own process, so the store's copy may not have them
    // yet. IDs still unknown after the reload are dropped, and if none is left nothing is started.
    m_store.reloadConfig();
    QList<TrackedApp> apps;
    for (const QString& id : appIDs)
        if (const auto app = m_store.app(id)) apps.append(*app);
    if (apps.isEmpty()) return;
    // Built from the apps that were found, not from `appIDs`, so no ratings are queued for an ID
    // that was dropped.
    QStringList ids;
    for (const TrackedApp& app : apps) ids.append(app.id);
    // The first reads start after this operation's own steps.
    qsw::mainAsync(this, [this, apps] { m_backends.reviewInitialListings(apps); });
    // A separate turn of the main loop, queued behind the listings' one. Both lambdas copy the
    // list, as the local one is gone by the time they run.
    qsw::mainAsync(this, [this, apps] { m_backends.reviewInitialReviews(apps); });
    m_backends.queueRatingsForNewApps(ids);
    m_backends.refreshAppsAdded(apps);
    m_discovery.reconcile();
}

// Runs the time-based checks when a client asks for them. The configuration is not reloaded here,
// unlike in appsAdded(), so the checks work on the settings the store read last.
void AgentXPCServer::checkSchedule() {
    m_backends.sweepBackfillsIfDue();
    m_backends.scheduleRefreshTimer();
    m_discovery.scan();
    m_backends.ratingsSweepIfDue(QDateTime::currentDateTime());
}

}  // namespace orv
