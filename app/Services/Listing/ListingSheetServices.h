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
#include "app/Models/ListingEditModel.h"
#include "app/Models/ListingFixModel.h"
#include "app/Models/ListingNewLanguageModel.h"
#include "app/Models/ListingNewVersionModel.h"
#include "app/Models/ListingReviewModel.h"
#include "app/Models/ListingScreenshotsModel.h"
#include "app/Models/ScreenshotUploadModel.h"
#include "platform/KeychainStore.h"

namespace orv {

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
    // A screenshot upload of the app: the version's current screenshots and the sync through the
    // client of the account's listing key, the folder scan, denied-key wording and usage signals.
    ScreenshotUploadModel::Environment screenshotUploadEnvironment(const TrackedApp& app) const;

private:
    DataStore& m_store;
    KeychainStore m_keychain;
    AccountKeyRecheck& m_recheck;
    AgentClient& m_agent;
    Analytics& m_analytics;
};

}  // namespace orv
