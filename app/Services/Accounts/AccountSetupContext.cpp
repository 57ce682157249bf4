/*
 * Supplies the account setup models with their operations as closures over the store, the keychain
 * and the optional services. The closures copy the keychain and account but point to the store and
 * the services, so those must outlive them. The small methods at the end do nothing without their
 * service or, where a replacement function is set, call that instead of the default.
 */
#include "app/Services/Accounts/AccountSetupContext.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include "Services/Storage/DataStore.h"
#include "app/Models/Accounts/ASCKeyProbe.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Insights/ErrorInsightsStore.h"

namespace orv {

namespace {

// Used to undo a partly saved account. An exception from the deletion must not escape, or it would
// replace the error that caused the undoing.
void deleteQuietly(const KeychainStore& keychain, const QString& name) {
    try {
        keychain.deleteItem(name);
    } catch (const std::exception&) {
    }
}

}  // namespace

AddAccountModel::Check AccountSetupContext::defaultCheck(const KeychainStore& keychain) {
    return [keychain](const QString& pem, const QString& issuer, const QString& keyID,
                      const QStringList& trackedAppIDs) {
        return ASCKeyProbe::checkKey(keychain, pem, issuer, keyID, trackedAppIDs);
    };
}

AddAccountModel::Commit AccountSetupContext::defaultCommit(DataStore& store, const KeychainStore& keychain,
                                                           ErrorInsightsStore* errorCards) {
    // A pointer is captured, not the store itself: the returned function must not be called after
    // the store is gone.
    DataStore* storePointer = &store;
    return [storePointer, keychain = keychain.withFolder(store.rootURL()), errorCards](
               const Account& account, const QString& mainPEM, const std::optional<QString>& listingPEM) {
        const QString mainName = KeychainStore::mainKeyAccount(account.id);
        const QString listingName = KeychainStore::listingKeyAccount(account.id);
        // The keys are saved before the account, so a stored account has its keys from the start.
        // If this first write throws, there is nothing to undo.
        keychain.set(mainPEM, mainName);
        if (listingPEM) {
            try {
                keychain.set(*listingPEM, listingName);
            } catch (...) {
                // Without the listing key the account would be incomplete, so the main key just
                // written goes too, and the caller gets the original exception.
                deleteQuietly(keychain, mainName);
                throw;
            }
        }
        // When the account can't be saved, the keys written above would belong to no account, so
        // they are deleted before the error is thrown.
        if (!storePointer->addAccount(account)) {
            deleteQuietly(keychain, mainName);
            if (listingPEM) deleteQuietly(keychain, listingName);
            throw AddAccountModel::configNotSaved();
        }
        // Reached only after the keys and the account are saved; a failed attempt leaves the
        // earlier error cards in place.
        if (errorCards)
            errorCards->clear(Insight::Kind::errorAccountSetup, std::nullopt,
                              QDateTime::currentDateTimeUtc());
    };
}

AddAccountModel::Operations AccountSetupContext::addAccountOperations() const {
    AddAccountModel::Operations ops;
    ops.check = defaultCheck(keychain);
    ops.commit = defaultCommit(store, keychain, errorCards);
    // Capturing a copy instead of `this` lets the callback outlive this object.
    const AccountSetupContext self = *this;
    ops.send = [self](const QString& signal, const QMap<QString, QString>& parameters) {
        self.send(signal, parameters);
    };
    return ops;
}

std::function<std::unique_ptr<ASCServerInterface>(const Account&)> AccountSetupContext::clientMaker() const {
    const KeychainStore keys = keychain;
    return [keys](const Account& account) { return std::make_unique<ASCServerInterface>(account, keys); };
}

ReportActivationModel::Operations AccountSetupContext::reportActivationOperations(
    const Account& account) const {
    ReportActivationModel::Operations ops;
    const KeychainStore keys = keychain;
    // Each call makes a new client, with the account as it was when these operations were built;
    // later edits in the store don't reach it.
    ops.makeInterface = [keys, account] { return std::make_unique<ASCServerInterface>(account, keys); };
    // The key passed in is handed to this one client and is not written to the keychain here.
    ops.makeAdminInterface = [keys, account](const ASCServerInterface::OnceKey& key) {
        return std::make_unique<ASCServerInterface>(account, keys, ASCServerInterface::Purpose::general, key);
    };
    DataStore* storePointer = &store;
    // Looked up at each call, so the answer follows the store, unlike the captured account.
    ops.trackedApp = [storePointer](const QString& id) { return storePointer->app(id); };
    ops.historyNeedsSwitchingOn = [storePointer](const QString& id) {
        // The app may have been removed since; its sync state is then asked for with a null app.
        const std::optional<TrackedApp> app = storePointer->app(id);
        return storePointer->syncState().state(id, app ? &*app : nullptr).historyNeedsSwitchingOn == true;
    };
    AgentClient* agentPointer = agent;
    ops.refreshApp = [agentPointer](const QString& appID) {
        // The answer is ignored: the refresh is only requested, and without an agent nothing
        // happens.
        if (agentPointer) agentPointer->refresh(appID, agentPointer, [](const auto&) {});
    };
    const AccountSetupContext self = *this;
    ops.copyText = [self](const QString& text) { self.copy(text); };
    ops.toolSettings = toolSettings;
    return ops;
}

void AccountSetupContext::send(const QString& signal, const QMap<QString, QString>& parameters) const {
    if (!analytics) return;
    const auto& names = Analytics::signalNames();
    // The position of the name is used as the enum value, so signalNames() must keep the order of
    // Analytics::Signal: a match at index 2 sends the signal with value 2. A name not in the list
    // sends nothing.
    for (size_t index = 0; index < names.size(); ++index)
        if (signal == QLatin1String(names.at(index)))
            return analytics->send(static_cast<Analytics::Signal>(index), parameters);
}

void AccountSetupContext::tellAgentAppsAdded(const QStringList& appIDs) const {
    if (appIDs.isEmpty()) return;
    // The replacement function takes the agent's place; the two are never both told.
    if (appsAdded)
        appsAdded(appIDs);
    else if (agent)
        agent->appsAdded(appIDs);
}

void AccountSetupContext::refreshIcons(const QList<TrackedApp>& apps) const {
    if (icons && !apps.isEmpty()) icons->refresh(apps);
}

void AccountSetupContext::open(const QUrl& url) const {
    if (openURL)
        openURL(url);
    else
        QDesktopServices::openUrl(url);
}

void AccountSetupContext::copy(const QString& text) const {
    // With neither a replacement nor a clipboard, nothing is copied and no error is raised.
    if (copyText)
        copyText(text);
    else if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

}  // namespace orv
