#pragma once
// The application's wiring of the listing sheets' I/O: the listing read and save with the app's
// account (listing key, checks on the main thread first), the user's AI tool for wording and
// reviews, the key re-test and role messages, the agent's re-reads after a save (app info first,
// then each version, one after another, failures ignored), usage signals and the clipboard.
// main() keeps one and hands the environments to the Listing tab.
//
// Main thread. The references must outlive every model made with these environments.
#include <QObject>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/Listing/ListingEditModel.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"
#include "app/Models/Listing/ListingNewVersionModel.h"
#include "app/Models/Listing/ListingReviewModel.h"
#include "app/Models/Listing/ListingScreenshotsModel.h"
#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "platform/KeychainStore.h"

namespace orv {

class ASCServerInterface;
class AccountKeyRecheck;
class AgentClient;
class Analytics;
class DataStore;

class ListingSheetServices {
public:
    ListingSheetServices(DataStore& store, KeychainStore keychain, AccountKeyRecheck& recheck,
                         AgentClient& agent, Analytics& analytics);

    ListingFixModel::Environment fixEnvironment(const TrackedApp& app) const;
    ListingEditModel::Environment editEnvironment(const TrackedApp& app, const QString& platform,
                                                  const std::optional<QString>& versionID) const;
    ListingReviewModel::Environment reviewEnvironment() const;
    ListingNewLanguageModel::Environment newLanguageEnvironment(const TrackedApp& app) const;
    ListingScreenshotsModel::Environment screenshotsEnvironment() const;
    ListingNewVersionModel::Environment newVersionEnvironment(const TrackedApp& app,
                                                              const QString& platform) const;
    // The screenshot upload model's reads, scan and sync for the app (concurrentRows 3).
    ScreenshotUploadModel::Environment screenshotUploadEnvironment(const TrackedApp& app) const;

    // The App Store Connect client of screenshot reads and uploads for the app: the account's
    // listing client, after the account and listing-key checks (their errors are thrown).
    std::unique_ptr<ASCServerInterface> makeScreenshotUploadInterface(const TrackedApp& app) const;
    // The upload model's sync of rows for the app, on that client: polls every 2 seconds for at most
    // 300, retries parts after 1, 2, 3 seconds. Throws what makeScreenshotUploadInterface throws.
    ScreenshotUploadModel::RowSync makeScreenshotSync(const TrackedApp& app) const;

private:
    DataStore& m_store;
    KeychainStore m_keychain;
    AccountKeyRecheck& m_recheck;
    AgentClient& m_agent;
    Analytics& m_analytics;
};

}  // namespace orv
