#pragma once
// What the account-setup sheets (add account, app picker, report activation, sales import) reach
// outside themselves: the data store, the keyring store of App Store Connect keys, the error cards,
// the agent, usage signals and app icons, and the operations their models are made with. main()
// fills one and hands copies to every place that opens a sheet (onboarding, the File menu).
//
// Main thread only; the check and client makers it hands out run on worker threads.
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "Services/ASC/ASCServerInterface.h"
#include "app/Models/Accounts/AddAccountModel.h"
#include "app/Models/Accounts/ReportActivationModel.h"
#include "app/Models/Accounts/SalesImportOffer.h"
#include "platform/Error.h"
#include "platform/KeychainStore.h"

namespace orv {

class AgentClient;
class Analytics;
class AppIconService;
class DataStore;
class ErrorInsightsStore;

struct AccountSetupContext {
    AccountSetupContext(DataStore& dataStore, KeychainStore keys)
        : store(dataStore), keychain(std::move(keys)) {}

    DataStore& store;
    KeychainStore keychain;
    ErrorInsightsStore* errorCards = nullptr;
    AgentClient* agent = nullptr;
    Analytics* analytics = nullptr;
    AppIconService* icons = nullptr;
    // Opens a web page. Empty: the desktop's browser.
    std::function<void(const QUrl&)> openURL;
    // Puts text on the clipboard. Empty: the application's clipboard.
    std::function<void(const QString&)> copyText;
    // Tells the agent about apps the user just started tracking. Empty: the agent client's.
    std::function<void(const QStringList&)> appsAdded;
    // Where the activation tool lives (tests point it elsewhere).
    ActivationTool::Settings toolSettings = ActivationTool::defaults();

    // The key test the application runs: the key is used in memory only (a one-time key), never
    // written anywhere for the test.
    static AddAccountModel::Check defaultCheck(const KeychainStore& keychain);
    // The save: keys into the keyring (main key under the account's UUID text, the listing key under
    // that text + "/listing", both recording `store`'s data folder), then the account into
    // config.json, then the account card cleared.
    // When a later step fails the keys made for it are deleted again; throws the failure.
    static AddAccountModel::Commit defaultCommit(DataStore& store, const KeychainStore& keychain,
                                                 ErrorInsightsStore* errorCards);

    AddAccountModel::Operations addAccountOperations() const;
    ReportActivationModel::Operations reportActivationOperations(const Account& account) const;
    SalesImportOffer::Check vendorNumberCheck() const { return SalesImportOffer::defaultCheck(keychain); }
    // A client for an account's own keys; called on a worker thread.
    std::function<std::unique_ptr<ASCServerInterface>(const Account&)> clientMaker() const;

    void send(const QString& signal, const QMap<QString, QString>& parameters = {}) const;
    void tellAgentAppsAdded(const QStringList& appIDs) const;
    void refreshIcons(const QList<TrackedApp>& apps) const;
    void open(const QUrl& url) const;
    void copy(const QString& text) const;
};

}  // namespace orv
