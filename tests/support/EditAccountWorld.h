#pragma once
// The world of the account-edit suites (the model's and the sheet's): the App Store Connect stand-in
// serving two apps with both grants, an in-memory keyring that refuses stores on request, a data
// folder on disk, the account edited, and what the edit sent and asked to refresh. Its destructor
// checks that no key under test reached the keyring; the suite's own destructor closes what it opened
// first.
#include <QMap>
#include <QStringList>
#include <functional>

#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "support/DataStoreTestSupport.h"

namespace orvtest {

// The notes of an account with one key row that lacks a key.
inline const QString oneRowNote =
    "The API key is missing. Nothing for this account will refresh until you add one.";
inline const QString listingNote =
    "The Listing key is missing. To see and fix your App Store listing, add a key with the Marketing role. "
    "Alternatively, a single key with the Admin role can do both.";

class EditAccountWorld : public DataStoreFixture {
protected:
    EditAccountWorld() {
        asc.apps({{"111", "First"}, {"222", "Second"}});
        grant(true, true);
    }
    ~EditAccountWorld() override {
        // No key under test ever reaches the keyring: only the accounts' own items are there.
        for (const QString& name : items())
            EXPECT_TRUE(name.startsWith(account.id.toString(QUuid::WithoutBraces).toUpper()))
                << name.toStdString();
    }

    void grant(bool analytics, bool listing) { asc.grants({"111", "222"}, analytics, listing); }
    // Stores the account with a main key (and a listing key when it has an ID) and one tracked app.
    void store(orv::Account made) {
        account = made;
        keys.set(mainPEM, orv::KeychainStore::mainKeyAccount(account.id));
        if (account.listingKeyId) keys.set(listingPEM, orv::KeychainStore::listingKeyAccount(account.id));
        app().addAccount(account);
        orv::TrackedApp first = makeApp("111", account.id);
        first.name = "First";
        app().addApp(first);
    }
    orv::Account base() const {
        orv::Account made;
        made.id = QUuid::createUuid();
        made.name = "Acme";
        made.issuerId = testIssuer;
        made.keyId = "MAINKEY001";
        return made;
    }
    // Records each signal the edit sends in `sent`, as "<signal> <key>=<value>…".
    std::function<void(const QString&, const QMap<QString, QString>&)> recordSends() {
        return [this](const QString& signal, const QMap<QString, QString>& parameters) {
            QString text = signal;
            for (auto it = parameters.begin(); it != parameters.end(); ++it)
                text += " " + it.key() + "=" + it.value();
            sent << text;
        };
    }
    QStringList items() const {
        QStringList names = keys.accountNames();
        names.sort();
        return names;
    }
    orv::Account stored() { return *app().account(account.id); }
    size_t requestCount() const { return asc.server.requests().size(); }

    ScriptedASC asc;
    std::shared_ptr<RefusingKeyring> backend = std::make_shared<RefusingKeyring>();
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(backend);
    orv::Account account;
    TempDir dir;
    QString mainPEM = makeECKeyPEM();
    QString listingPEM = makeECKeyPEM();
    QStringList sent;
    int refreshes = 0;
};

}  // namespace orvtest
