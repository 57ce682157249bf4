/*
 * Takes the input of an add-account form through one chain: check the fields, test the main key,
 * perhaps test a listing key, then save. add() copies the trimmed input into a shared Attempt, and
 * runCheck() runs each network test on a worker and hands the answer to mainChecked() or
 * listingChecked(), which refuse, ask a question, start the next test or call save(). m_isAdding
 * is true from the first test until one of these endings and keeps canAdd() false meanwhile.
 * Setters write only when a value differs, so observers hear of real changes.
 */
#include "app/Models/Accounts/AddAccountModel.h"

#include <QPointer>
#include <QUuid>

#include "Services/ASC/ASCErrorText.h"
#include "app/Models/Accounts/ASCKeyFile.h"
#include "app/Models/Accounts/KeyTestVerdicts.h"
#include "platform/AppLog.h"
#include "platform/KeychainStoreError.h"
#include "utils/HTTPError.h"
#include "utils/StringExtras.h"
#include "utils/WorkerCall.h"

namespace orv {

// What one press of Add Account works with: the values as they were when it started, so that edits
// made while the test runs (the fields are disabled, but the model could be set from code) do not
// mix into it.
struct AddAccountModel::Attempt {
    // True makes mainChecked() save where it would otherwise raise the question about the missing
    // listing key.
    bool confirmedNoListingKey = false;
    Method method = Method::adminKey;
    QString issuer;
    QString name;
    QString mainKeyID;
    QString mainPEM;
    // Filled by add() only for limitedKeys with a listing file. A listing file left over while the
    // method is adminKey plays no part.
    std::optional<std::pair<QString, QString>> listing;  // key ID, text
    // Empty until mainChecked() fills it from the main key's test. The IDs then go into the
    // listing key's test, and save() passes the apps on to added().
    QList<ASCApp> apps;
    // Becomes the account's keyAccess. It describes the main key only; what the listing key can
    // read is judged but not stored.
    QList<ASCKeyAccess> access;
};

AddAccountModel::AddAccountModel(Operations operations, QObject* parent)
    : QObject(parent), m_ops(std::move(operations)) {}

AddAccountModel::~AddAccountModel() {
    m_cancel.cancel();
}

// T is deduced from both arguments, so a caller must pass exactly the field's type: an empty
// optional of QString works where a bare std::nullopt would not compile. The signal comes after
// the write, so a slot that reads the field sees the new value.
template <typename T>
void AddAccountModel::assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Q_EMIT changed();
}

// Writes the three fields directly instead of through assign(), so that observers get one signal
// for the whole switch and do not see the new method beside an old slot problem.
void AddAccountModel::setMethod(Method method) {
    if (method == m_method) return;
    m_method = method;
    m_mainProblem.reset();
    m_listingProblem.reset();
    Q_EMIT changed();
}

void AddAccountModel::setIssuer(const QString& issuer) {
    assign(m_issuer, issuer);
}

void AddAccountModel::setName(const QString& name) {
    assign(m_name, name);
}

void AddAccountModel::setKeyID(const QString& keyID, bool listing) {
    assign(listing ? m_listingKeyID : m_mainKeyID, keyID);
}

void AddAccountModel::setKeyFile(const std::optional<KeyFile>& file, bool listing) {
    assign(listing ? m_listingKey : m_mainKey, file);
}

void AddAccountModel::setProblem(const std::optional<QString>& problem, bool listing) {
    assign(listing ? m_listingProblem : m_mainProblem, problem);
}

void AddAccountModel::dismissNoListingKeyQuestion() {
    assign(m_isConfirmingNoListingKey, false);
}

// Upper case lets add() compare the IDs of the two slots however they were typed: " ab12cd34ef "
// becomes "AB12CD34EF".
QString AddAccountModel::trimmedKeyID(bool listing) const {
    return qsw::trimmed(keyID(listing), qsw::whitespaceCharacters()).toUpper();
}

// The listing slot counts only for limitedKeys and only once a file is chosen there: no listing
// file passes, a listing file with a blank ID does not. Problems shown from an earlier try do not
// block another one. add() relies on this test before it reads m_mainKey.
bool AddAccountModel::canAdd() const {
    if (m_isAdding) return false;
    if (qsw::trimmed(m_issuer, qsw::whitespaceCharacters()).isEmpty()) return false;
    if (qsw::trimmed(m_name, qsw::whitespaceCharacters()).isEmpty()) return false;
    if (!m_mainKey) return false;
    if (trimmedKeyID(false).isEmpty()) return false;
    if (m_method == Method::limitedKeys && m_listingKey && trimmedKeyID(true).isEmpty()) return false;
    return true;
}

Error AddAccountModel::configNotSaved() {
    return Error(QStringLiteral(
        "Orvenna couldn’t write its settings file (config.json). Check that the disk isn’t full and the data "
        "folder can be written, then try again."));
}

// "AB12CD34EF" gives "…34EF"; an ID of four characters or fewer appears whole after the ellipsis.
QString AddAccountModel::keyReference(const QString& keyID) {
    if (keyID.isEmpty()) return QStringLiteral("none");
    return QStringLiteral("\u2026") + keyID.right(4);
}

// __LINE__ is taken here and not at the caller, so the function text is what tells the entries of
// different callers apart.
void AddAccountModel::log(const QString& message, const char* function) const {
    AppLog::log(message, __FILE__, __LINE__, function);
}

// Calling an empty std::function throws, so an owner that supplies no send operation simply gets
// no signals.
void AddAccountModel::send(const QString& signal, const QMap<QString, QString>& parameters) const {
    if (m_ops.send) m_ops.send(signal, parameters);
}

// A refused file changes nothing but the slot's problem; a file and ID accepted earlier stay in
// place.
void AddAccountModel::loadKey(const QString& pem, const QString& fileName, bool listing) {
    if (const auto problem = ASCKeyFile::problem(pem)) {
        setProblem(*problem, listing);
        return;
    }
    const std::optional<QString> id = ASCKeyFile::keyID(fileName);
    // When the name holds no ID, the next call empties the field, so the previous file's ID is not
    // paired with this key.
    setKeyFile(KeyFile{fileName, pem, id.has_value()}, listing);
    setKeyID(id.value_or(QString()), listing);
    setProblem(std::nullopt, listing);
}

void AddAccountModel::removeListingKey() {
    setKeyFile(std::nullopt, true);
    setKeyID(QString(), true);
    setProblem(std::nullopt, true);
}

// Does not touch m_cancel: a running test is dropped when the model is destroyed, not by this
// call.
void AddAccountModel::cancel() {
    send(QStringLiteral("Account.addCancelled"), {});
    Q_EMIT closeRequested();
}

void AddAccountModel::add(bool confirmedNoListingKey) {
    if (!canAdd()) return;
    // All three problems go before the new try, so a message seen afterwards belongs to this try.
    assign(m_mainProblem, std::optional<QString>());
    assign(m_listingProblem, std::optional<QString>());
    assign(m_saveProblem, std::optional<QString>());

    auto attempt = std::make_shared<Attempt>();
    attempt->confirmedNoListingKey = confirmedNoListingKey;
    attempt->method = m_method;
    attempt->issuer = qsw::trimmed(m_issuer, qsw::whitespaceCharacters());
    attempt->name = qsw::trimmed(m_name, qsw::whitespaceCharacters());
    attempt->mainKeyID = trimmedKeyID(false);
    // canAdd() has required a main key, so the optional holds a value here.
    attempt->mainPEM = m_mainKey->pem;
    if (m_method == Method::limitedKeys && m_listingKey) {
        const QString listingID = trimmedKeyID(true);
        // Compared before m_isAdding is set, so this refusal can return without resetting it, and
        // no request is spent on a key entered in both slots.
        if (listingID == attempt->mainKeyID) {
            refuse(true,
                   QStringLiteral(
                       "This is the same key as the analytics key. Choose a key with the Marketing role."),
                   QStringLiteral("listing key same as analytics key"));
            return;
        }
        attempt->listing = std::make_pair(listingID, m_listingKey->pem);
    }

    // From here on each way out has to set m_isAdding back to false, or canAdd() stays false. The
    // main key's test gets no app IDs, because the apps it finds are what the listing key is later
    // compared with.
    assign(m_isAdding, true);
    runCheck(
        attempt->mainPEM, attempt->issuer, attempt->mainKeyID, {},
        [this, attempt](const ASCKeyCheck& check) { mainChecked(attempt, check); }, false);
}

// On success the continuation takes over, including the duty to end m_isAdding; on error the
// attempt ends here and next is not called. The listing flag only chooses the slot that shows a
// failure.
void AddAccountModel::runCheck(const QString& pem, const QString& issuer, const QString& keyID,
                               const QStringList& appIDs, std::function<void(const ASCKeyCheck&)> next,
                               bool listing) {
    // Copied so that the worker has its own function object and does not reach into the model from
    // another thread.
    const Check check = m_ops.check;
    qsw::runOnWorker<ASCKeyCheck>(
        this, m_cancel,
        [check, pem, issuer, keyID, appIDs]() -> ASCKeyCheck {
            // Thrown on the worker, a missing operation takes the same path as a failed request.
            if (!check) throw std::runtime_error("no key test");
            return check(pem, issuer, keyID, appIDs);
        },
        [this, keyID, listing, next = std::move(next)](qsw::WorkerOutcome<ASCKeyCheck> outcome) {
            if (outcome.error) {
                fail(listing, keyID, outcome.error);
                assign(m_isAdding, false);
                return;
            }
            next(*outcome.value);
        });
}

// Decides in order: a key that reads neither is refused, then one without analytics, then the
// method counts. adminKey needs both analytics and listing. limitedKeys needs analytics only; the
// listing side comes from the second key, from this key itself, or is left out once that is
// confirmed.
void AddAccountModel::mainChecked(const std::shared_ptr<Attempt>& attempt, const ASCKeyCheck& check) {
    const char* function = "add(confirmedNoListingKey:)";
    attempt->apps = check.apps;
    // A capability in this list counts below as one the key can read.
    attempt->access = ASCErrorText::missing(check.missingAccess);
    const bool readsAnalytics = attempt->access.contains(ASCKeyAccess::analyticsReports);
    const bool readsListing = attempt->access.contains(ASCKeyAccess::listing);
    log(QStringLiteral("Accounts: tested new key ") + keyReference(attempt->mainKeyID) +
            QStringLiteral(": ") + KeyTestVerdicts::keyAccessSummary(attempt->access),
        function);

    const bool admin = attempt->method == Method::adminKey;
    // Pairs the refusal with the end of the attempt, since refuse() leaves m_isAdding alone. It
    // returns void, so a branch can refuse and leave in one statement.
    const auto refuseMain = [&](const QString& message, const QString& logText) {
        refuse(false, message, logText);
        assign(m_isAdding, false);
    };
    if (!readsAnalytics && !readsListing) {
        return refuseMain(
            QStringLiteral("This key can’t read analytics or your App Store listing. Choose a key "
                           "with the ") +
                (admin ? QStringLiteral("Admin") : QStringLiteral("Sales and Reports")) +
                QStringLiteral(" role."),
            QStringLiteral("key reads neither analytics nor listing"));
    }
    if (!readsAnalytics) {
        if (admin)
            return refuseMain(QStringLiteral("This key reads your App Store listing but not analytics, so it "
                                             "isn’t an Admin key. Choose a key with the Admin role."),
                              QStringLiteral("Admin path: key can't read analytics"));
        return refuseMain(QStringLiteral("This key reads your App Store listing, not analytics. Choose a key "
                                         "with the Sales and Reports role here. If it’s your Marketing key, "
                                         "choose it in step 4."),
                          QStringLiteral("analytics slot: key can't read analytics"));
    }
    if (admin) {
        if (!readsListing)
            return refuseMain(QStringLiteral("This key reads analytics but not your App Store listing, so it "
                                             "isn’t an Admin key. Choose an Admin key, or go back and choose "
                                             "two limited keys."),
                              QStringLiteral("Admin path: key can't read the listing"));
        // One key serves both purposes here, so the account gets no separate listing key ID.
        return save(attempt, std::nullopt);
    }
    // A supplied listing key is tested even when the main key already reads the listing.
    if (attempt->listing) {
        QStringList appIDs;
        // The main key's apps are the measure for the team: if the next test reports one of them
        // in unlistedTrackedAppIDs, listingChecked() refuses the listing key.
        for (const ASCApp& app : attempt->apps) appIDs.append(app.id);
        runCheck(
            attempt->listing->second, attempt->issuer, attempt->listing->first, appIDs,
            [this, attempt](const ASCKeyCheck& listingCheck) { listingChecked(attempt, listingCheck); },
            true);
        return;
    }
    // The attempt is not kept while the question is open. Going on takes a new add(true), which
    // builds a fresh Attempt and tests the main key again before it gets past this condition.
    if (!readsListing && !attempt->confirmedNoListingKey) {
        assign(m_isConfirmingNoListingKey, true);
        assign(m_isAdding, false);
        return;
    }
    save(attempt, std::nullopt);
}

// The team is judged before the role: a key that fails both gets the team message, since a better
// role in the wrong team would not help.
void AddAccountModel::listingChecked(const std::shared_ptr<Attempt>& attempt, const ASCKeyCheck& check) {
    const QString& listingID = attempt->listing->first;
    const QList<ASCKeyAccess> access = ASCErrorText::missing(check.missingAccess);
    log(QStringLiteral("Accounts: tested new listing key ") + keyReference(listingID) + QStringLiteral(": ") +
            KeyTestVerdicts::keyAccessSummary(access),
        "add(confirmedNoListingKey:)");
    if (!check.unlistedTrackedAppIDs.isEmpty()) {
        refuse(
            true,
            QStringLiteral("This key comes from a different team than the analytics key. Both keys have to "
                           "come from the same team."),
            QStringLiteral("listing key from another team"));
        assign(m_isAdding, false);
        return;
    }
    if (!access.contains(ASCKeyAccess::listing)) {
        refuse(true,
               QStringLiteral(
                   "This key can’t read your App Store listing. Choose a key with the Marketing role."),
               QStringLiteral("listing key can't read the listing"));
        assign(m_isAdding, false);
        return;
    }
    save(attempt, listingID);
}

void AddAccountModel::save(const std::shared_ptr<Attempt>& attempt,
                           const std::optional<QString>& listingKeyID) {
    const char* function = "add(confirmedNoListingKey:)";
    Account account;
    account.id = QUuid::createUuid();
    account.name = attempt->name;
    account.issuerId = attempt->issuer;
    account.keyId = attempt->mainKeyID;
    account.keyAccess = attempt->access;
    account.listingKeyId = listingKeyID;
    std::optional<QString> listingPEM;
    // Only listingChecked() passes an ID, and it runs only when the attempt has a listing pair, so
    // the dereference holds.
    if (listingKeyID) listingPEM = attempt->listing->second;
    try {
        if (!m_ops.commit) throw std::runtime_error("no save");
        m_ops.commit(account, attempt->mainPEM, listingPEM);
    } catch (...) {
        // Kept as a pointer so that the log summary and the sorting by type below work on the same
        // error.
        const std::exception_ptr error = std::current_exception();
        log(QStringLiteral("Accounts: couldn’t save the new account’s keys: ") +
                KeyTestVerdicts::httpErrorSummary(error),
            function);
        bool keychain = false;
        QString description;
        // Rethrown to tell a keychain failure from the rest, which decides both the signal's
        // reason and the first sentence the user reads. A missing commit operation counts as
        // "config".
        try {
            std::rethrow_exception(error);
        } catch (const KeychainStoreError& e) {
            keychain = true;
            description = e.description();
        } catch (const std::exception& e) {
            description = qsw::describe(e);
        }
        send(QStringLiteral("Account.addFailed"),
             {{QStringLiteral("reason"), keychain ? QStringLiteral("keychain") : QStringLiteral("config")}});
        assign(m_saveProblem,
               std::optional<QString>((keychain ? QStringLiteral("Couldn’t save the keys in your keyring. ")
                                                : QStringLiteral("Couldn’t save the account. ")) +
                                      description));
        assign(m_isAdding, false);
        return;
    }
    log(QStringLiteral("Accounts: added ") + account.logDescription(), function);
    send(QStringLiteral("Account.added"),
         {{QStringLiteral("appCount"), QString::number(attempt->apps.size())},
          {QStringLiteral("listingKey"), listingKeyID ? QStringLiteral("set") : QStringLiteral("none")},
          {QStringLiteral("method"),
           attempt->method == Method::adminKey ? QStringLiteral("admin") : QStringLiteral("limited")}});
    // A slot on closeRequested may delete the model, so each later use of it asks self first.
    // m_isAdding falls last, which keeps a second add() out while the slots run.
    QPointer<AddAccountModel> self(this);
    Q_EMIT closeRequested();
    if (self) Q_EMIT added(account, attempt->apps);
    if (self) assign(m_isAdding, false);
}

// Leaves m_isAdding to the caller, because add() also refuses before it is set.
void AddAccountModel::refuse(bool listing, const QString& message, const QString& logText) {
    log(QStringLiteral("Accounts: adding new account refused: ") + logText, "refuse(_:_:log:)");
    send(QStringLiteral("Account.addFailed"), {{QStringLiteral("reason"), QStringLiteral("key")}});
    setProblem(message, listing);
}

// Reports a test that could not be completed, as against a key that was tested and did not fit.
// The signal carries only the kind of failure: status 403 gives "http403", an error without a
// status gives "other". runCheck() ends m_isAdding afterwards.
void AddAccountModel::fail(bool listing, const QString& keyID, const std::exception_ptr& error) {
    log(QStringLiteral("Accounts: key ") + keyReference(keyID) + QStringLiteral(" failed its test: ") +
            KeyTestVerdicts::httpErrorSummary(error),
        "fail(_:keyID:_:)");
    const std::optional<int> status = qsw::httpStatusCode(error);
    send(QStringLiteral("Account.addFailed"),
         {{QStringLiteral("reason"),
           status ? QStringLiteral("http") + QString::number(*status) : QStringLiteral("other")}});
    setProblem(KeyTestVerdicts::keyCheckFailureMessage(error), listing);
}

}  // namespace orv
