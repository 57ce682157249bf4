#pragma once
// The application's wiring of the Reviews tab's I/O: the agent's reviews refresh and the stored
// snapshot (reviews/<app id>.json through the data folder's path builder), the demo app's generated
// reviews and listing, the rating summary (the latest day's rating count, ratings/<app id>-average.json),
// the App Store Connect client of the app's account for responses, the user's AI tool for suggested
// replies ("review-reply", 180 s) and translations, and usage signals.
//
// Main thread. The references must outlive every model made with these environments.
#include "Model/Accounts/TrackedApp.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewsModel.h"
#include "platform/KeychainStore.h"

namespace orv {

class AgentClient;
class Analytics;
class DataStore;

class ReviewsServices {
public:
    ReviewsServices(DataStore& store, KeychainStore keychain, AgentClient* agent, Analytics* analytics)
        : m_store(store), m_keychain(std::move(keychain)), m_agent(agent), m_analytics(analytics) {}

    ReviewsModel::Environment modelEnvironment() const;
    ReviewReplyModel::Environment replyEnvironment(const TrackedApp& app) const;
    // Whether an AI tool is set up now.
    bool hasAI() const;
    // "Review.translated" and the reply model's signals.
    void sendUsage(const QString& name, const QMap<QString, QString>& parameters) const;

private:
    DataStore& m_store;
    KeychainStore m_keychain;
    AgentClient* m_agent;
    Analytics* m_analytics;
};

}  // namespace orv
