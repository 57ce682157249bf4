/*
 * Builds the sets of callbacks through which the listing models read, save, ask the AI tool and
 * report usage. Callbacks that need an account work in two steps: a prepare call looks up the
 * account and checks its listing key, throwing at once if a check fails, and returns a function
 * that does the App Store Connect call later. The fix environment is the base from which the edit,
 * new-language and new-version environments borrow callbacks. Callbacks hold plain pointers to the
 * store, the recheck and the analytics, while the agent sits behind a QPointer.
 */
#include "app/Services/Listing/ListingSheetServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "Services/ASC/ASCServerInterface.h"
#include "Services/ASC/ListingService.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "app/Models/Common/UIState.h"
#include "app/Services/AI/AIConfiguredOneShot.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Listing/ListingSourceReader.h"
#include "app/Services/Screenshots/ScreenshotFolderScanner.h"
#include "app/Services/Screenshots/ScreenshotSync.h"

namespace orv {

namespace {

// Maps a model's usage name to its typed signal: "Listing.fixCopied" gives listingFixCopied. An
// unlisted name gives nullopt and the usage callbacks then send nothing, so a new usage name needs
// an entry here to be counted.
std::optional<Analytics::Signal> signalNamed(const QString& name) {
    static const QHash<QString, Analytics::Signal> signals{
        {QStringLiteral("Listing.fixApplied"), Analytics::Signal::listingFixApplied},
        {QStringLiteral("Listing.fixCopied"), Analytics::Signal::listingFixCopied},
        {QStringLiteral("Listing.fieldSuggested"), Analytics::Signal::listingFieldSuggested},
        {QStringLiteral("Listing.languageAdded"), Analytics::Signal::listingLanguageAdded},
        {QStringLiteral("Listing.versionCreated"), Analytics::Signal::listingVersionCreated},
        {QStringLiteral("Listing.screenshotsUploaded"), Analytics::Signal::listingScreenshotsUploaded},
    };
    const auto found = signals.constFind(name);
    if (found == signals.cend()) return std::nullopt;
    return *found;
}

// The agent's re-reads, one after another; a failure or a missing agent moves on to the next.
void refreshInTurn(QPointer<AgentClient> agent, const QString& appID, QStringList versionIDs) {
    // The chain ends when the list is used up or the agent has been destroyed, which turns the
    // QPointer null.
    if (!agent || versionIDs.isEmpty()) return;
    // The list is this call's own copy, and what is left of it goes to the next call: with
    // versions A and B, the first call fetches A, and the callback of that fetch starts the one
    // for B.
    const QString versionID = versionIDs.takeFirst();
    agent->fetchListingVersion(appID, versionID, agent, [agent, appID, versionIDs](const auto&) {
        refreshInTurn(agent, appID, versionIDs);
    });
}

}  // namespace

ListingSheetServices::ListingSheetServices(DataStore& store, KeychainStore keychain,
                                           AccountKeyRecheck& recheck, AgentClient& agent,
                                           Analytics& analytics)
    : m_store(store),
      m_keychain(std::move(keychain)),
      m_recheck(recheck),
      m_agent(agent),
      m_analytics(analytics) {}

// Wires the fix model for one app. The callbacks capture the app, the keychain and the service
// pointers by value and not `this`, so they stay usable after this method returns and depend on
// the services, not on this object.
ListingFixModel::Environment ListingSheetServices::fixEnvironment(const TrackedApp& app) const {
    ListingFixModel::Environment environment;
    DataStore* store = &m_store;
    const KeychainStore keychain = m_keychain;
    environment.prepareRead = [store, keychain, app] {
        return ListingSourceReader::prepare(app, std::nullopt, std::nullopt, *store,
                                            ListingService::listingClients(keychain));
    };
    // Both checks run when the save is prepared, while the store may be read. The returned
    // function holds its own copy of the account and leaves the store alone, so it can run on a
    // worker thread, and a missing account or key throws before any change is sent.
    environment.prepareSave = [store, keychain, app]() -> ListingFixModel::Save {
        const Account account = ListingService::requireAccount(app, *store);
        ListingService::requireListingKey(account, app);
        const auto makeClient = ListingService::listingClients(keychain);
        return
            [account, makeClient](const QList<ListingFix::Change>& changes, const qsw::CancelToken& cancel) {
                // Each call makes its own client, a temporary that lives until applyListingChanges
                // has returned.
                return makeClient(account)->applyListingChanges(changes, cancel);
            };
    };
    environment.write = [store](const QString& prompt, QObject* context, ListingFixModel::AIDone done) {
        AIConfiguredOneShot::runConfigured(*store, prompt, QStringLiteral("listing-fix"), 300, context,
                                           std::move(done));
    };
    AccountKeyRecheck* recheck = &m_recheck;
    // Just the id is captured, so denial messages and key rechecks concern the account the app had
    // when the environment was made.
    const QUuid accountID = app.accountID;
    environment.errorMessage = [recheck, accountID](const std::exception_ptr& error, const QString& reason) {
        return recheck->deniedMessage(error, accountID, reason);
    };
    environment.recheckKey = [recheck, accountID](const QString& reason) {
        recheck->recheck(accountID, reason);
    };
    // A refresh spans several replies, so the agent is held weakly: once it is destroyed, a later
    // refresh does nothing.
    QPointer<AgentClient> agent(&m_agent);
    // With `names` set, the version re-reads start in the callback of the app info read, so for
    // versions A and B the order is app info, A, B. Without it the chain starts at A straight
    // away.
    environment.refreshListing = [agent](const QString& appID, bool names, const QStringList& versionIDs) {
        if (!agent) return;
        if (!names) {
            refreshInTurn(agent, appID, versionIDs);
            return;
        }
        agent->refreshListing(appID, agent, [agent, appID, versionIDs](const auto&) {
            refreshInTurn(agent, appID, versionIDs);
        });
    };
    Analytics* analytics = &m_analytics;
    environment.usage = [analytics](const QString& name, const QMap<QString, QString>& parameters) {
        if (const auto signal = signalNamed(name)) analytics->send(*signal, parameters);
    };
    environment.copyText = [](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(text);
        }
    };
    return environment;
}

// Builds the editor's environment around a fix environment for the same app, sharing its usage and
// error callbacks. Reading differs, as the editor names a platform and, if it has one, a version;
// its AI requests run under a purpose and time limit of their own.
ListingEditModel::Environment ListingSheetServices::editEnvironment(
    const TrackedApp& app, const QString& platform, const std::optional<QString>& versionID) const {
    ListingEditModel::Environment environment;
    const ListingFixModel::Environment fix = fixEnvironment(app);
    DataStore* store = &m_store;
    const KeychainStore keychain = m_keychain;
    environment.prepareRead = [store, keychain, app, platform, versionID] {
        return ListingSourceReader::prepare(app, platform, versionID, *store,
                                            ListingService::listingClients(keychain));
    };
    environment.write = [store](const QString& prompt, QObject* context, ListingFixModel::AIDone done) {
        AIConfiguredOneShot::runConfigured(*store, prompt, QStringLiteral("listing-edit"), 180, context,
                                           std::move(done));
    };
    const QString appID = app.id;
    // The ListingStore is made from the store's current paths and copied into the callback, which
    // asks for the snapshot again at each call and does not keep one from here.
    const ListingStore listings(m_store.paths());
    environment.listing = [listings, appID] { return listings.snapshot(appID); };
    environment.usage = fix.usage;
    environment.errorMessage = fix.errorMessage;
    // The review step gets the fix environment whole, including a prepareRead without platform or
    // version and the "listing-fix" AI request. Changes to the editor's callbacks above do not
    // reach it.
    environment.review = fix;
    return environment;
}

// Takes no app, because the callbacks for ignored findings get the app id with each call. One
// environment can therefore serve several apps.
ListingReviewModel::Environment ListingSheetServices::reviewEnvironment() const {
    ListingReviewModel::Environment environment;
    environment.loadIgnored = [](const QString& appID) { return UIState::ignoredListingFindings(appID); };
    environment.saveIgnored = [](const QSet<QString>& keys, const QString& appID) {
        UIState::setIgnoredListingFindings(keys, appID);
    };
    DataStore* store = &m_store;
    environment.ask = [store](const QString& prompt, QObject* context, ListingReviewModel::AIDone done) {
        AIConfiguredOneShot::runConfigured(*store, prompt, QStringLiteral("listing-review"), 300, context,
                                           std::move(done));
    };
    return environment;
}

// Takes the error and usage callbacks from a fix environment. The rest of that environment is
// dropped on return, which is harmless to the copied callbacks, as they own their captures.
ListingNewLanguageModel::Environment ListingSheetServices::newLanguageEnvironment(
    const TrackedApp& app) const {
    const ListingFixModel::Environment fix = fixEnvironment(app);
    ListingNewLanguageModel::Environment environment;
    DataStore* store = &m_store;
    const KeychainStore keychain = m_keychain;
    // The version is fixed when the creation is prepared, the locale and name when it runs: for
    // "de-DE" and "Notes", addLanguage gets the app id, that version, "de-DE" and "Notes". The
    // function returns nothing, so a failure reaches its caller as an exception.
    environment.prepareCreate = [store, keychain,
                                 app](const QString& versionID) -> ListingNewLanguageModel::Create {
        const Account account = ListingService::requireAccount(app, *store);
        ListingService::requireListingKey(account, app);
        const auto makeClient = ListingService::listingClients(keychain);
        return [account, makeClient, appID = app.id, versionID](const QString& locale, const QString& name,
                                                                const qsw::CancelToken& cancel) {
            makeClient(account)->addLanguage(appID, versionID, locale, name, cancel);
        };
    };
    environment.errorMessage = fix.errorMessage;
    environment.usage = fix.usage;
    return environment;
}

// Works like newLanguageEnvironment, but the platform is fixed when the environment is made and
// just the version string, such as "2.1", comes with the creation. Another platform needs an
// environment of its own.
ListingNewVersionModel::Environment ListingSheetServices::newVersionEnvironment(
    const TrackedApp& app, const QString& platform) const {
    const ListingFixModel::Environment fix = fixEnvironment(app);
    ListingNewVersionModel::Environment environment;
    DataStore* store = &m_store;
    const KeychainStore keychain = m_keychain;
    environment.prepareCreate = [store, keychain, app, platform]() -> ListingNewVersionModel::Create {
        const Account account = ListingService::requireAccount(app, *store);
        ListingService::requireListingKey(account, app);
        const auto makeClient = ListingService::listingClients(keychain);
        return [account, makeClient, appID = app.id, platform](const QString& versionString,
                                                               const qsw::CancelToken& cancel) {
            makeClient(account)->createVersion(appID, platform, versionString, cancel);
        };
    };
    environment.errorMessage = fix.errorMessage;
    environment.usage = fix.usage;
    return environment;
}

ListingScreenshotsModel::Environment ListingSheetServices::screenshotsEnvironment() const {
    ListingScreenshotsModel::Environment environment;
    DataStore* store = &m_store;
    const KeychainStore keychain = m_keychain;
    // Returns the account with the client factory and not a finished client. That way the checks
    // run, and may throw, in the prepare step, while the client is made inside the read, on the
    // thread that runs it.
    const auto client = [store, keychain](const TrackedApp& app) {
        const Account account = ListingService::requireAccount(app, *store);
        ListingService::requireListingKey(account, app);
        return std::make_pair(account, ListingService::listingClients(keychain));
    };
    environment.readLocalizationIDs = [client](const TrackedApp& app, const QString& versionID) {
        const auto [account, makeClient] = client(app);
        return std::function<QMap<QString, QString>(const qsw::CancelToken&)>(
            [account, makeClient, versionID](const qsw::CancelToken& cancel) {
                return makeClient(account)->versionLocalizations(versionID, cancel);
            });
    };
    environment.readSets = [client](const TrackedApp& app, const QString& localizationID) {
        const auto [account, makeClient] = client(app);
        return std::function<QList<ListingScreenshotSet>(const qsw::CancelToken&)>(
            [account, makeClient, localizationID](const qsw::CancelToken& cancel) {
                return makeClient(account)->screenshotSets(localizationID, false, cancel);
            });
    };
    return environment;
}

// Reads the data store, so it has to run on the main thread, also when reached through the upload
// environment's readCurrent and makeSync. The caller owns the client.
std::unique_ptr<ASCServerInterface> ListingSheetServices::makeScreenshotUploadInterface(
    const TrackedApp& app) const {
    const Account account = ListingService::requireAccount(app, m_store);
    ListingService::requireListingKey(account, app);
    return ListingService::listingClients(m_keychain)(account);
}

// The client is made and the account checked now, not at each row. Copies of the returned function
// share one client and one ScreenshotSync.
ScreenshotUploadModel::RowSync ListingSheetServices::makeScreenshotSync(const TrackedApp& app) const {
    std::shared_ptr<ASCServerInterface> client = makeScreenshotUploadInterface(app);
    ScreenshotSync::Configuration configuration;
    configuration.pollInterval = 2;
    configuration.pollLimit = 300;
    configuration.retryDelay = 1;
    // The sync keeps a reference to the client: both live as long as the function.
    auto sync =
        std::shared_ptr<ScreenshotSync>(new ScreenshotSync(*client, client->account().id, configuration),
                                        [client](ScreenshotSync* made) { delete made; });
    return [sync](const ScreenshotUploadPlan::Row& row, const QString& localizationID,
                  const std::function<bool()>& isStopping,
                  const std::function<void(const ScreenshotSyncStage&)>& onStage,
                  const qsw::CancelToken& cancel) {
        return sync->sync(row, localizationID, isStopping, onStage, cancel);
    };
}

// readCurrent and makeSync keep a pointer to this object, so here it must itself outlive the
// environment. They use the app passed to each call, while errorMessage uses the account of the
// app given here, so use the environment with that same app.
ScreenshotUploadModel::Environment ListingSheetServices::screenshotUploadEnvironment(
    const TrackedApp& app) const {
    ScreenshotUploadModel::Environment environment;
    const ListingSheetServices* services = this;
    environment.readCurrent = [services](const TrackedApp& app, const QString& versionID) {
        // Shared, because a std::function must be copyable and a captured unique_ptr would prevent
        // that. The client is freed with the last copy of the read.
        std::shared_ptr<ASCServerInterface> client = services->makeScreenshotUploadInterface(app);
        return std::function<VersionScreenshots(const qsw::CancelToken&)>(
            [client, versionID](const qsw::CancelToken& cancel) {
                return client->versionScreenshots(versionID, std::nullopt, cancel);
            });
    };
    AccountKeyRecheck* recheck = &m_recheck;
    const QUuid accountID = app.accountID;
    environment.errorMessage = [recheck, accountID](const std::exception_ptr& error, const QString& reason) {
        return recheck->deniedMessage(error, accountID, reason);
    };
    environment.scan = [](const QStringList& paths, const QString& workDirectory) {
        const ScreenshotFolderScanner::Result result = ScreenshotFolderScanner::scan(paths, workDirectory);
        ScreenshotUploadModel::ScanResult scanned;
        scanned.files = result.files;
        // The keys stay as the scanner made them; just the values are converted to the form the
        // model holds.
        for (auto it = result.thumbnails.cbegin(); it != result.thumbnails.cend(); ++it)
            scanned.thumbnails.insert(it.key(), ScreenshotFolderScanner::thumbnailValue(it.value()));
        return scanned;
    };
    environment.makeSync = [services](const TrackedApp& app) { return services->makeScreenshotSync(app); };
    Analytics* analytics = &m_analytics;
    environment.usage = [analytics](const QString& name, const QMap<QString, QString>& parameters) {
        if (const auto signal = signalNamed(name)) analytics->send(*signal, parameters);
    };
    environment.concurrentRows = 3;
    return environment;
}

}  // namespace orv
