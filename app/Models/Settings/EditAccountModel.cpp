/*
 * Edits an account that already exists: its name, issuer, vendor number and up to two keys, held
 * in an analytics row and a listing row. A chosen key file is tested in a worker, and the answer
 * decides which row keeps the key and whether both rows show. A save checks the fields, then
 * passes one SavePlan through a fixed chain: read the key texts, test the main key, the listing
 * key and the vendor number, write the keyring, then update the account record. The chain can
 * pause for a question or stop to reveal the listing row. Failures inside it end in failSave,
 * which lets the user save again.
 */
#include "app/Models/Settings/EditAccountModel.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include "Services/ASC/ASCErrorText.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/Accounts/ASCKeyFile.h"
#include "app/Models/Accounts/ASCKeyProbe.h"
#include "app/Models/Accounts/KeyTestVerdicts.h"
#include "platform/AppLog.h"
#include "platform/KeychainStoreError.h"
#include "utils/Dispatch.h"
#include "utils/HTTPError.h"
#include "utils/StringExtras.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Spaces and tabs at either end go; line breaks stay (as typed into one-line fields).
QString editTrim(const QString& text) {
    return qsw::trimmed(text, qsw::whitespaceCharacters());
}

QString editKeyReference(const QString& keyID) {
    return AddAccountModel::keyReference(keyID);
}

// The file and line logged are those of this helper, so the function name passed in is what tells
// entries apart.
void editLog(const QString& message, const char* function) {
    AppLog::log(message, __FILE__, __LINE__, function);
}

// The previous text of a keyring item, none when there is no item; other failures pass.
std::optional<QString> editStoredText(const KeychainStore& keychain, const QString& name) {
    try {
        return keychain.string(name);
    } catch (const KeychainStoreError& error) {
        // Only a missing item counts as no text. If another keyring failure were read as missing,
        // a later rollback would delete an item that does exist.
        if (error.kind() == KeychainStoreError::Kind::notFound) return std::nullopt;
        throw;
    }
}

// Puts an item back as it was (its text, or no item); failures are logged only.
void editRestoreItem(const KeychainStore& keychain, const QString& name, const std::optional<QString>& text) {
    // The rollback in storeKeys runs inside a catch block that rethrows afterwards. An exception
    // escaping from here would replace the error that made the save fail.
    try {
        if (text)
            keychain.set(*text, name);
        else
            keychain.deleteItem(name);
    } catch (const std::exception&) {
        editLog(QStringLiteral("Accounts: couldn’t put back a key after a failed save"), "verifyAndSave(_:)");
    }
}

const QString chooseText = QStringLiteral("Choose .p8 Key…");
const QString replaceText = QStringLiteral("Replace…");

}  // namespace

// ---- private types ----

struct EditAccountModel::KeyRow {
    QString keyID;
    // The text of a key file chosen in this sheet. None means the row is empty or stands for a key
    // already in the keyring.
    std::optional<QString> pem;
    // The choose button offers to replace the key (a stored key or a chosen file is in the row).
    bool replaces = false;
    // Set once while the model is made and kept when the row is cleared, so typing the same Key ID
    // again brings the stored key back without its file.
    std::optional<QString> storedId;
    std::optional<KeySlot> storedSlot;
    // The Key ID text and pem just before the latest file choice.
    std::optional<std::pair<QString, std::optional<QString>>> beforeChoice;
    // The generation of the key test running for this row.
    std::optional<quint64> testToken;
};

// A row's key as save uses it, with the ID trimmed. rowKey fills exactly one of pem and stored:
// the text itself, or the keyring slot to read it from.
struct EditAccountModel::RowKey {
    QString id;
    std::optional<QString> pem;
    std::optional<KeySlot> stored;
};

// Thrown to refuse a key or a field: text goes to the user, log to the log. failSave also compares
// log to pick the reason it sends, so these strings are more than wording.
struct EditAccountModel::SheetProblem {
    QString text;
    QString log;
};

// What one save works with; computed once, then only the task's own results are added.
struct EditAccountModel::SavePlan {
    Account account;
    QString name;
    QString issuer;
    std::optional<QString> vendor;
    RowKey mainKey;
    // The listing row holds the only key, which is then saved as the main key. testMainKey asks
    // nothing about missing analytics in that case.
    bool listingStandsAlone = false;
    std::optional<RowKey> listingKey;
    // True for a newly chosen file, another key ID or another issuer, since each of these makes
    // earlier test results worthless.
    bool keyChanged = false;
    QList<TrackedApp> apps;

    // Key texts read from the rows or the keyring before the first write, because storeKeys may
    // overwrite the very slot a text came from.
    QString mainText;
    std::optional<QString> listingText;
    // The keyring items as they were before the save, to put back when a later write fails.
    std::optional<QString> previousMain;
    std::optional<QString> previousListing;
    // What the main key can read. None means nothing is recorded, which keysRead does not treat as
    // lacking listing access.
    std::optional<QList<ASCKeyAccess>> keyAccess;
    // Set once the listing key has passed a test during this save; finishSave then asks for a
    // refresh even if the IDs are the same.
    bool listingVerified = false;
    // This flag and touchedListing mark the items that a rollback has to put back. They are set
    // before the keyring call, so a call that fails halfway is covered too.
    bool wroteMain = false;
    bool touchedListing = false;

    QStringList appIDs() const {
        QStringList ids;
        for (const TrackedApp& app : apps) ids.append(app.id);
        return ids;
    }
    // Builds the record to store from the plan alone, so edits made in the sheet while the save
    // runs do not get into it.
    Account newAccount() const {
        Account made;
        made.id = account.id;
        made.name = name;
        made.issuerId = issuer;
        made.keyId = mainKey.id;
        made.keyAccess = keyAccess;
        made.listingKeyId = listingKey ? std::optional<QString>(listingKey->id) : std::nullopt;
        made.vendorNumber = vendor;
        return made;
    }
};

// ---- making ----

EditAccountModel::EditAccountModel(DataStore& store, KeychainStore keychain, Account editing,
                                   Operations operations, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_keychain(keychain.withFolder(store.rootURL())),
      m_editing(std::move(editing)),
      m_ops(std::move(operations)),
      m_analyticsRow(std::make_unique<KeyRow>()),
      m_listingRow(std::make_unique<KeyRow>()) {
    // Operations not given are the application's own.
    const KeychainStore probeKeys = m_keychain;
    // The default operations capture a copy of the keychain instead of the model, because they run
    // in a worker that may outlast it.
    if (!m_ops.checkKey)
        m_ops.checkKey = [probeKeys](const QString& pem, const QString& issuer, const QString& keyID,
                                     const QStringList& appIDs) {
            return ASCKeyProbe::checkKey(probeKeys, pem, issuer, keyID, appIDs);
        };
    if (!m_ops.checkVendor)
        m_ops.checkVendor = [probeKeys](const QString& vendor, const QString& issuer, const QString& keyID,
                                        const QString& pem) {
            return ASCKeyProbe::checkVendorNumber(probeKeys, vendor, issuer, keyID, pem);
        };

    m_name = m_editing.name;
    m_issuer = m_editing.issuerId;
    m_vendor = m_editing.vendorNumber.value_or(QString());
    // An account whose main key only reads the listing shows that key in the listing row, although
    // its text lies in the main slot. The slot is passed along so that a save reads the text from
    // the right item.
    const bool listingOnly = m_editing.mainKeyIsListingOnly();
    if (!m_editing.keyId.isEmpty() && !listingOnly)
        showStored(Job::analytics, m_editing.keyId, KeySlot::main);
    if (listingOnly)
        showStored(Job::listing, m_editing.keyId, KeySlot::main);
    else
        showStored(Job::listing, m_editing.listingKeyId, KeySlot::listing);
    m_showsBothRows = m_editing.wantsSeparateListingKey();
}

EditAccountModel::~EditAccountModel() {
    // The worker calls made with m_cancel belong to this model. The key deletion in
    // saveWithoutKeys does not use it and goes on.
    m_cancel.cancel();
}

QUrl EditAccountModel::teamKeysURL() {
    static const QUrl url(QStringLiteral("https://appstoreconnect.apple.com/access/integrations/api"));
    return url;
}

// ---- fields ----

void EditAccountModel::setName(const QString& name) {
    if (m_name == name) return;
    m_name = name;
    Q_EMIT changed();
}

void EditAccountModel::setIssuer(const QString& issuer) {
    if (m_issuer == issuer) return;
    m_issuer = issuer;
    Q_EMIT changed();
}

void EditAccountModel::setVendorNumber(const QString& vendor) {
    if (m_vendor == vendor) return;
    m_vendor = vendor;
    Q_EMIT changed();
}

QString EditAccountModel::keyID(Job job) const {
    return row(job).keyID;
}

void EditAccountModel::setKeyID(Job job, const QString& keyID) {
    KeyRow& target = row(job);
    if (target.keyID == keyID) return;
    target.keyID = keyID;
    Q_EMIT changed();
}

// ---- what the sheet shows ----

EditAccountModel::KeyRow& EditAccountModel::row(Job job) const {
    // Being const, this still hands out a row that can be changed, since the constness of the
    // model does not reach through the unique_ptr. Setters and getters share it for that reason.
    return job == Job::analytics ? *m_analyticsRow : *m_listingRow;
}

EditAccountModel::Job EditAccountModel::other(Job job) const {
    return job == Job::analytics ? Job::listing : Job::analytics;
}

void EditAccountModel::setShowsBothRows(bool both) {
    if (m_showsBothRows == both) return;
    m_showsBothRows = both;
    Q_EMIT changed();
}

QString EditAccountModel::rowLabel(Job job) const {
    if (job == Job::listing) return QStringLiteral("Listing key:");
    return m_showsBothRows ? QStringLiteral("Analytics key:") : QStringLiteral("API key:");
}

QString EditAccountModel::chooseTitle(Job job) const {
    return row(job).replaces ? replaceText : chooseText;
}

bool EditAccountModel::hasKey(Job job) const {
    const KeyRow& target = row(job);
    // A chosen file counts even without a Key ID, and a Key ID counts even without a file. An ID
    // of spaces alone does not.
    return !editTrim(target.keyID).isEmpty() || target.pem.has_value();
}

QString EditAccountModel::missingNote(Job job) const {
    if (job == Job::listing)
        return QStringLiteral(
            "The Listing key is missing. To see and fix your App Store listing, add a key with the Marketing "
            "role. Alternatively, a single key with the Admin role can do both.");
    if (!m_showsBothRows)
        return QStringLiteral(
            "The API key is missing. Nothing for this account will refresh until you add one.");
    return QStringLiteral(
        "The Analytics key is missing. To refresh this account’s analytics, add a key with the Sales and "
        "Reports role. Alternatively, a single key with the Admin role can do both.");
}

bool EditAccountModel::isNoteShown(Job job) const {
    if (job == Job::analytics) return !hasKey(Job::analytics);
    // The listing note needs its row to be visible, while the analytics row reports a missing key
    // in either layout.
    return m_showsBothRows && !hasKey(Job::listing);
}

bool EditAccountModel::isTesting(Job job) const {
    return row(job).testToken.has_value();
}

bool EditAccountModel::canSave() const {
    // A running key test blocks saving, because its answer may still move the key to the other row
    // or take the choice back.
    return !m_isSaving && !m_analyticsRow->testToken && !m_listingRow->testToken;
}

EditAccountModel::Question EditAccountModel::removalQuestion(Job job) const {
    Question question;
    QString message;
    if (job == Job::analytics) {
        question.title = m_showsBothRows ? QStringLiteral("Remove the analytics key?")
                                         : QStringLiteral("Remove the API key?");
        message = QStringLiteral(
            "Orvenna will stop refreshing this account’s analytics until you add a key with the Sales and "
            "Reports, Finance, or Admin role.");
    } else {
        question.title = QStringLiteral("Remove the listing key?");
        message = QStringLiteral(
            "The Listing pane, listing checks, and listing fixes will stop working for this account’s apps "
            "until you add a key with the Marketing role.");
    }
    // With one row, or with the other row empty, this is the account's last key, so the message
    // speaks of the whole account instead of one job.
    question.message = (!m_showsBothRows || !hasKey(other(job)))
                           ? QStringLiteral("Nothing for this account will refresh until you add a key.")
                           : message;
    return question;
}

void EditAccountModel::setError(const QString& text) {
    if (m_error == text) return;
    m_error = text;
    Q_EMIT changed();
}

void EditAccountModel::showStored(Job job, const std::optional<QString>& id, KeySlot slot) {
    // No ID leaves the row empty, as for an account without a separate listing key.
    if (!id) return;
    KeyRow& target = row(job);
    target.keyID = *id;
    target.storedId = *id;
    target.storedSlot = slot;
    target.replaces = true;
}

// ---- choosing and testing keys ----

void EditAccountModel::loadKeyFile(Job job, const QString& path) {
    // The checks come before the row is touched, so a file that is refused leaves the previous key
    // and Key ID in place.
    KeyRow& target = row(job);
    const ASCKeyFile::Read read = ASCKeyFile::read(path);
    if (!read.text) return setError(QStringLiteral("Couldn’t read the key file: ") + read.problem);
    if (!read.text->contains(QLatin1String("BEGIN PRIVATE KEY")))
        return setError(QStringLiteral("That file doesn’t look like a .p8 private key."));
    // A private key that cannot sign a token would only fail its test with a vaguer message.
    if (const std::optional<QString> problem = ASCKeyFile::problem(*read.text)) return setError(*problem);
    m_error.clear();
    // Has to be taken before pem and keyID change, since revertChoice goes back to it. It holds
    // one step only: after choosing A and then B, a refusal of B brings A back.
    target.beforeChoice = std::make_pair(target.keyID, target.pem);
    target.pem = *read.text;
    target.replaces = true;
    // A file name that yields no ID leaves the typed Key ID alone.
    if (const std::optional<QString> id = ASCKeyFile::keyID(QFileInfo(path).fileName())) target.keyID = *id;
    Q_EMIT changed();
    testChosenKey(job);
}

void EditAccountModel::testChosenKey(Job job) {
    KeyRow& target = row(job);
    const QString issuer = editTrim(m_issuer);
    const QString keyID = editTrim(target.keyID);
    // Without an issuer or a Key ID the file stays in the row untested. Nothing is lost by that,
    // as a save tests a key that comes with a pem.
    if (issuer.isEmpty() || keyID.isEmpty() || !target.pem) return;
    // Tokens come from one counter for both rows, so a later test in the same row makes the
    // earlier token differ from the one stored there.
    const quint64 token = ++m_lastToken;
    target.testToken = token;
    Q_EMIT changed();
    // The same app list goes into the test and into the judging of its answer, so changes to the
    // tracked apps in between cannot mix the two.
    const QList<TrackedApp> apps = m_store.apps(m_editing.id);
    QStringList appIDs;
    for (const TrackedApp& app : apps) appIDs.append(app.id);
    const AddAccountModel::Check check = m_ops.checkKey;
    const QString pem = *target.pem;
    qsw::runOnWorker<ASCKeyCheck>(
        this, m_cancel, [check, pem, issuer, keyID, appIDs] { return check(pem, issuer, keyID, appIDs); },
        [this, job, token, keyID, apps](qsw::WorkerOutcome<ASCKeyCheck> outcome) {
            keyTested(job, token, keyID, apps, outcome.value, outcome.error);
        });
}

void EditAccountModel::keyTested(Job job, quint64 token, const QString& keyID, const QList<TrackedApp>& apps,
                                 const std::optional<ASCKeyCheck>& check, const std::exception_ptr& error) {
    KeyRow& target = row(job);
    // A newer choice in the row made this answer stale.
    if (target.testToken != token) return;
    target.testToken.reset();
    const char* function = "testChosenKey(in:)";
    // A failed test says nothing certain about the key, for instance when the network is down, so
    // the choice stays in the row. A key from the wrong team, below, is taken back.
    if (error || !check) {
        editLog(QStringLiteral("Accounts: chosen key ") + editKeyReference(keyID) +
                    QStringLiteral(" failed its test: ") + KeyTestVerdicts::httpErrorSummary(error),
                function);
        m_error = KeyTestVerdicts::keyCheckFailureMessage(error);
        Q_EMIT changed();
        return;
    }
    try {
        checkKeyTeam(check->unlistedTrackedAppIDs, apps);
    } catch (const SheetProblem& problem) {
        editLog(QStringLiteral("Accounts: chosen key ") + editKeyReference(keyID) +
                    QStringLiteral(" rejected: ") + problem.log,
                function);
        m_error = problem.text;
        revertChoice(job);
        return;
    }
    // The check reports what the key cannot read; this turns it into the list of what it can read,
    // which is what place expects.
    const QList<ASCKeyAccess> access = ASCErrorText::missing(check->missingAccess);
    editLog(QStringLiteral("Accounts: tested chosen key ") + editKeyReference(keyID) + QStringLiteral(": ") +
                KeyTestVerdicts::keyAccessSummary(access),
            function);
    m_error.clear();
    place(job, access);
    Q_EMIT changed();
}

// Compares the tracked apps with those the key could not list and throws if any match. Apps are
// named in the message; an account without tracked apps passes.
void EditAccountModel::checkKeyTeam(const QStringList& unlistedAppIDs, const QList<TrackedApp>& apps) const {
    QStringList names;
    for (const TrackedApp& app : apps)
        if (unlistedAppIDs.contains(app.id)) names.append(app.name);
    if (names.isEmpty()) return;
    throw SheetProblem{QStringLiteral("This key’s team doesn’t include ") +
                           QLocale().createSeparatedList(names) +
                           QStringLiteral(". Use a key from the team that owns this account’s apps."),
                       QStringLiteral("key from another team")};
}

void EditAccountModel::refuse(Job job, const QString& message, const QString& reason) {
    editLog(QStringLiteral("Accounts: chosen key ") + editKeyReference(editTrim(row(job).keyID)) +
                QStringLiteral(" rejected: ") + reason,
            "place(_:access:)");
    m_error = message;
    revertChoice(job);
}

// Puts a tested key in the row its access fits. Keys that do both jobs lead to one row unless a
// listing key is already there, keys with one job show both rows, and keys with neither are
// refused.
void EditAccountModel::place(Job job, const QList<ASCKeyAccess>& access) {
    const bool analytics = access.contains(ASCKeyAccess::analyticsReports);
    const bool listing = access.contains(ASCKeyAccess::listing);
    const bool inAnalyticsRow = job == Job::analytics;
    if (!analytics && !listing)
        return refuse(
            job,
            QStringLiteral("This key can’t read analytics or the App Store listing. Use a key with the "
                           "Admin, Sales and Reports, or Marketing role."),
            QStringLiteral("reads neither analytics nor listing"));
    if (analytics && listing) {
        if (inAnalyticsRow) {
            // A separate listing key is kept even though the new key could do its job too; the
            // user has to remove it to get back to one row.
            if (hasKey(Job::listing)) return setShowsBothRows(true);
            clearRow(Job::listing);
            return setShowsBothRows(false);
        }
        // A key for both jobs chosen in the listing row takes over the analytics row, replacing
        // what was there, and leaves the listing row empty.
        moveKey(Job::listing, Job::analytics);
        return setShowsBothRows(false);
    }
    // Exactly one of the two accesses is true here, so one comparison covers both rows. A
    // listing-only key in the listing row gives false == false and fits; in the analytics row it
    // gives false == true and goes on below.
    if (analytics == inAnalyticsRow) return setShowsBothRows(true);
    // The key's job is the other row's.
    if (m_showsBothRows && hasKey(other(job)))
        return refuse(job,
                      analytics
                          ? QStringLiteral("That key reads analytics, not the App Store listing. Use a key "
                                           "with the Marketing role.")
                          : QStringLiteral("That key reads the App Store listing, not analytics. Use a key "
                                           "with the Sales and Reports role."),
                      QStringLiteral("its row's job is taken"));
    moveKey(job, other(job));
    setShowsBothRows(true);
}

// Carries over the text and the ID but not the stored slot. That is enough because the key being
// moved was chosen from a file and has its pem.
void EditAccountModel::moveKey(Job from, Job to) {
    KeyRow& source = row(from);
    KeyRow& target = row(to);
    target.pem = source.pem;
    target.keyID = source.keyID;
    target.replaces = true;
    clearRow(from);
}

void EditAccountModel::clearRow(Job job) {
    KeyRow& target = row(job);
    target.pem.reset();
    target.keyID.clear();
    target.replaces = false;
    Q_EMIT changed();
}

// Returns the row to what it held before the latest file choice. This may again be a stored key,
// which has an ID and no pem.
void EditAccountModel::revertChoice(Job job) {
    KeyRow& target = row(job);
    if (!target.beforeChoice) return clearRow(job);
    target.pem = target.beforeChoice->second;
    target.keyID = target.beforeChoice->first;
    target.replaces = hasKey(job);
    Q_EMIT changed();
}

// Only empties the row in the sheet. The keyring item and the account record stay until the user
// saves.
void EditAccountModel::removeKey(Job job) {
    if (m_isSaving) return;
    clearRow(job);
}

// ---- saving ----

std::optional<EditAccountModel::RowKey> EditAccountModel::rowKey(Job job) const {
    const KeyRow& source = row(job);
    const QString id = editTrim(source.keyID);
    if (id.isEmpty() && !source.pem) return std::nullopt;
    if (id.isEmpty())
        throw SheetProblem{QStringLiteral("Enter the Key ID for the key file you chose."),
                           QStringLiteral("invalid input")};
    if (source.pem) return RowKey{id, source.pem, std::nullopt};
    // An ID without a file is accepted only if it is the one this row was opened with. Changing
    // stored ID A to B therefore asks for the file of B.
    if (source.storedId == id && source.storedSlot) return RowKey{id, std::nullopt, source.storedSlot};
    throw SheetProblem{QStringLiteral("Choose the .p8 file for key ") + id +
                           QStringLiteral(". Each key ID has its own key file."),
                       QStringLiteral("invalid input")};
}

// Checks the fields at once and then starts the chain of steps. Problems found here are shown
// directly and never reach failSave, so they are neither logged nor sent.
void EditAccountModel::save() {
    if (!canSave()) return;
    const QString nameText = editTrim(m_name);
    const QString issuer = editTrim(m_issuer);
    const QString vendorText = qsw::trimmed(m_vendor);
    const std::optional<QString> vendor =
        vendorText.isEmpty() ? std::nullopt : std::optional<QString>(vendorText);
    std::optional<RowKey> analyticsKey;
    std::optional<RowKey> listingKey;
    try {
        if (issuer.isEmpty())
            throw SheetProblem{QStringLiteral("Issuer ID is required."), QStringLiteral("invalid input")};
        if (vendor && !isPlausibleVendorNumber(*vendor))
            throw SheetProblem{
                QStringLiteral("That doesn’t look like your vendor number. It’s the number in the "
                               "top-left corner of Payments and Financial Reports in App Store "
                               "Connect."),
                QStringLiteral("invalid input")};
        analyticsKey = rowKey(Job::analytics);
        // While one row shows, the listing row is left out altogether, and storeKeys then deletes
        // the account's listing item.
        if (m_showsBothRows) {
            listingKey = rowKey(Job::listing);
            if (analyticsKey && listingKey && analyticsKey->id == listingKey->id)
                throw SheetProblem{
                    QStringLiteral("The listing key has to be a different key from the analytics key."),
                    QStringLiteral("invalid input")};
        }
    } catch (const SheetProblem& problem) {
        setError(problem.text);
        return;
    }

    // No key in either row is a valid wish: the account stays and loses its keys, with nothing to
    // test.
    if (!analyticsKey && !listingKey) return saveWithoutKeys(nameText, issuer, vendor);
    auto plan = std::make_shared<SavePlan>();
    plan->account = m_editing;
    // An emptied name field keeps the old name; an emptied vendor number, in contrast, removes the
    // number.
    plan->name = nameText.isEmpty() ? m_editing.name : nameText;
    plan->issuer = issuer;
    plan->vendor = vendor;
    if (analyticsKey) {
        plan->mainKey = *analyticsKey;
        plan->listingKey = listingKey;
    } else {
        // A lone listing key takes the main place in the record, so the listing ID stays empty.
        // The constructor puts such a key back in the listing row.
        plan->mainKey = *listingKey;
        plan->listingStandsAlone = true;
    }
    plan->keyChanged =
        plan->mainKey.pem.has_value() || plan->mainKey.id != m_editing.keyId || issuer != m_editing.issuerId;
    plan->apps = m_store.apps(m_editing.id);
    m_error.clear();
    setSaving(true);

    // Every text is read before anything is written: the keys to save and the items they replace.
    const KeychainStore keychain = m_keychain;
    const QUuid id = m_editing.id;
    // Reads by the slot recorded in the key, not by the row it is in, since a listing key may lie
    // in the main slot. Dereferencing stored relies on rowKey having set it whenever pem is
    // missing.
    const auto textOf = [keychain, id](const RowKey& key) -> QString {
        if (key.pem) return *key.pem;
        return keychain.string(*key.stored == KeySlot::main ? KeychainStore::mainKeyAccount(id)
                                                            : KeychainStore::listingKeyAccount(id));
    };
    const RowKey mainKey = plan->mainKey;
    const std::optional<RowKey> listing = plan->listingKey;
    step<std::shared_ptr<SavePlan>>(
        plan,
        [plan, keychain, id, textOf, mainKey, listing] {
            // The worker fills a copy and returns it, so the plan held by the model side is not
            // changed from the worker. storeKeys does the same.
            auto read = std::make_shared<SavePlan>(*plan);
            read->mainText = textOf(mainKey);
            if (listing) read->listingText = textOf(*listing);
            read->previousMain = editStoredText(keychain, KeychainStore::mainKeyAccount(id));
            read->previousListing = editStoredText(keychain, KeychainStore::listingKeyAccount(id));
            return read;
        },
        [this](std::shared_ptr<SavePlan> read) { keysRead(read); });
}

// Runs work in a worker and passes its result to next. An exception from either one ends in
// failSave, which is why the later steps can refuse a save by throwing a SheetProblem.
template <typename T>
void EditAccountModel::step(const std::shared_ptr<SavePlan>& plan, std::function<T()> work,
                            std::function<void(T)> next) {
    const Account account = plan->account;
    qsw::runOnWorker<T>(this, m_cancel, std::move(work),
                        [this, account, next = std::move(next)](qsw::WorkerOutcome<T> outcome) {
                            if (outcome.error) return failSave(account, outcome.error);
                            try {
                                next(std::move(*outcome.value));
                            } catch (...) {
                                failSave(account, std::current_exception());
                            }
                        });
}

// An unchanged main key skips its test and reuses the access on record. Changing just the name of
// an account therefore does not test the main key again.
void EditAccountModel::keysRead(const std::shared_ptr<SavePlan>& plan) {
    if (plan->keyChanged) return testMainKey(plan);
    plan->keyAccess = plan->account.keyAccess;
    // The first save with a single key that cannot read the listing stops here and offers the
    // listing row. With both rows showing, the next save passes this point even if that row is
    // left empty.
    if (plan->keyAccess && !plan->keyAccess->contains(ASCKeyAccess::listing) && !m_showsBothRows)
        return revealListingRow();
    decideListingTest(plan);
}

void EditAccountModel::testMainKey(const std::shared_ptr<SavePlan>& plan) {
    const AddAccountModel::Check check = m_ops.checkKey;
    step<ASCKeyCheck>(
        plan,
        [check, text = plan->mainText, issuer = plan->issuer, id = plan->mainKey.id,
         appIDs = plan->appIDs()] { return check(text, issuer, id, appIDs); },
        [this, plan](ASCKeyCheck result) {
            // Throws for a key from another team, which step turns into a failed save before
            // anything is written.
            checkKeyTeam(result.unlistedTrackedAppIDs, plan->apps);
            const QList<ASCKeyAccess> missing = result.missingAccess;
            if (!missing.contains(ASCKeyAccess::analyticsReports) || plan->listingStandsAlone)
                return mainKeyAccepted(plan, missing);
            // The save pauses here with m_isSaving still true, so a second one cannot start before
            // the answer arrives. Answering no ends it with nothing stored.
            m_noAnalyticsAnswer = [this, plan, missing](bool go) {
                if (!go) return setSaving(false);
                // The answer arrives outside step, so it needs a catch of its own to reach
                // failSave.
                try {
                    mainKeyAccepted(plan, missing);
                } catch (...) {
                    failSave(plan->account, std::current_exception());
                }
            };
            Q_EMIT changed();
            Q_EMIT noAnalyticsQuestionAsked();
        });
}

void EditAccountModel::answerNoAnalytics(bool saveAnyway) {
    // Without an open question the call does nothing, so a second answer has no effect.
    if (!m_noAnalyticsAnswer) return;
    const std::function<void(bool)> answer = std::move(m_noAnalyticsAnswer);
    // Cleared before the call, because a moved-from std::function is not guaranteed to be empty
    // and the answer may lead to a new question.
    m_noAnalyticsAnswer = nullptr;
    answer(saveAnyway);
}

void EditAccountModel::mainKeyAccepted(const std::shared_ptr<SavePlan>& plan,
                                       const QList<ASCKeyAccess>& missing) {
    plan->keyAccess = ASCErrorText::missing(missing);
    if (!plan->keyAccess->contains(ASCKeyAccess::listing) && !m_showsBothRows) return revealListingRow();
    decideListingTest(plan);
}

void EditAccountModel::decideListingTest(const std::shared_ptr<SavePlan>& plan) {
    const std::optional<RowKey>& listing = plan->listingKey;
    // Skips the test only if the key is still the one in the listing slot, under the same ID and
    // the same issuer. A key coming from the main slot or a changed issuer is tested.
    const bool unchanged = listing && !listing->pem && listing->stored == KeySlot::listing &&
                           std::optional<QString>(listing->id) == plan->account.listingKeyId &&
                           plan->issuer == plan->account.issuerId;
    if (!listing || unchanged) return decideVendorTest(plan);
    const AddAccountModel::Check check = m_ops.checkKey;
    step<ASCKeyCheck>(
        plan,
        [check, text = *plan->listingText, issuer = plan->issuer, id = listing->id, appIDs = plan->appIDs()] {
            return check(text, issuer, id, appIDs);
        },
        [this, plan](ASCKeyCheck result) {
            QStringList names;
            for (const TrackedApp& app : plan->apps)
                if (result.unlistedTrackedAppIDs.contains(app.id)) names.append(app.name);
            if (!names.isEmpty())
                throw SheetProblem{QStringLiteral("The listing key’s team doesn’t include ") +
                                       QLocale().createSeparatedList(names) +
                                       QStringLiteral(". Both keys have to come from the same team."),
                                   QStringLiteral("listing key from another team")};
            // Unlike the main key, which may lack analytics if the user agrees, a listing key
            // without listing access has no use and stops the save.
            if (result.missingAccess.contains(ASCKeyAccess::listing))
                throw SheetProblem{
                    QStringLiteral("The listing key can’t read the App Store listing. Use a key "
                                   "with the Marketing role."),
                    QStringLiteral("listing key can't read the listing")};
            plan->listingVerified = true;
            decideVendorTest(plan);
        });
}

void EditAccountModel::decideVendorTest(const std::shared_ptr<SavePlan>& plan) {
    const std::optional<QString> stored = plan->account.effectiveVendorNumber();
    // The number is checked with the main key, so the same number is checked again when that key
    // changes. A change to the listing key alone does not cause it.
    if (!plan->vendor || (stored && *stored == *plan->vendor && !plan->keyChanged)) return storeKeys(plan);
    using Outcome = std::optional<SalesReportCheckMessage>;
    const auto check = m_ops.checkVendor;
    const QString reference = Account::logReference(plan->account.id);
    step<Outcome>(
        plan,
        [check, vendor = *plan->vendor, issuer = plan->issuer, id = plan->mainKey.id, text = plan->mainText] {
            return check(vendor, issuer, id, text);
        },
        [this, plan, reference](Outcome outcome) {
            // Three outcomes: no message means the number passed, a refusal stops the save, and
            // any other message is logged while the number is saved unchecked.
            if (outcome && outcome->refused)
                throw SheetProblem{outcome->text, QStringLiteral("vendor number refused")};
            if (outcome)
                editLog(QStringLiteral("Accounts: vendor number for ") + reference +
                            QStringLiteral(" kept unchecked: ") + outcome->text,
                        "verifyAndSave(_:)");
            storeKeys(plan);
        });
}

// Writes the keyring only after the tests this save needed have passed. Both items are changed in
// one worker call, so a failure in the second can still undo the first.
void EditAccountModel::storeKeys(const std::shared_ptr<SavePlan>& plan) {
    const KeychainStore keychain = m_keychain;
    step<std::shared_ptr<SavePlan>>(
        plan,
        [plan, keychain] {
            auto stored = std::make_shared<SavePlan>(*plan);
            const QString mainName = KeychainStore::mainKeyAccount(plan->account.id);
            const QString listingName = KeychainStore::listingKeyAccount(plan->account.id);
            try {
                // A stored key is written only when it changes slots. If the analytics key is
                // removed and the listing key remains, the text from the listing slot goes to the
                // main slot and the listing item is deleted below.
                if (plan->mainKey.pem || plan->mainKey.stored == KeySlot::listing) {
                    stored->wroteMain = true;
                    keychain.set(plan->mainText, mainName);
                }
                if (!plan->listingKey) {
                    stored->touchedListing = true;
                    // A listing item that cannot be deleted does not fail the save, since the new
                    // record no longer names a listing key.
                    try {
                        keychain.deleteItem(listingName);
                    } catch (const std::exception&) {
                    }
                } else if (plan->listingKey->pem || plan->listingKey->stored == KeySlot::main) {
                    stored->touchedListing = true;
                    keychain.set(*plan->listingText, listingName);
                }
            } catch (...) {
                // The keys and config.json stay as they were: the previous texts go back.
                if (stored->wroteMain) editRestoreItem(keychain, mainName, plan->previousMain);
                if (stored->touchedListing) editRestoreItem(keychain, listingName, plan->previousListing);
                throw;
            }
            return stored;
        },
        [this](std::shared_ptr<SavePlan> stored) { finishSave(stored); });
}

// The record is updated last, so config.json does not name new keys before the keyring holds them.
void EditAccountModel::finishSave(const std::shared_ptr<SavePlan>& plan) {
    const Account made = plan->newAccount();
    const Account& account = plan->account;
    if (const std::optional<QString> summary = made.changeSummary(account))
        editLog(QStringLiteral("Accounts: ") + *summary, "verifyAndSave(_:)");
    // An equal record needs no write to config.json. This includes a new file under the same Key
    // ID, whose text is already in the keyring by now.
    if (made == account) {
        setSaving(false);
        Q_EMIT saved();
        return;
    }
    if (!m_store.updateAccount(made)) {
        // config.json still names the previous keys: they go back into the keyring.
        const KeychainStore keychain = m_keychain;
        step<bool>(
            plan,
            [plan, keychain] {
                if (plan->wroteMain)
                    editRestoreItem(keychain, KeychainStore::mainKeyAccount(plan->account.id),
                                    plan->previousMain);
                if (plan->touchedListing)
                    editRestoreItem(keychain, KeychainStore::listingKeyAccount(plan->account.id),
                                    plan->previousListing);
                return true;
            },
            [this, account](bool) {
                // Reported only after the items went back. A failure to put one back is merely
                // logged, so the user sees the config.json error either way.
                failSave(account, std::make_exception_ptr(AddAccountModel::configNotSaved()));
            });
        return;
    }
    setSaving(false);
    Q_EMIT saved();
    send(
        QStringLiteral("Account.edited"),
        {{QStringLiteral("key"), plan->keyChanged ? QStringLiteral("replaced") : QStringLiteral("kept")},
         {QStringLiteral("listingKey"), made.listingKeyId ? QStringLiteral("set") : QStringLiteral("none")}});
    if (m_ops.clearSetupCard) m_ops.clearSetupCard();
    // A new name or vendor number alone does not ask for a refresh; a changed main key, a tested
    // listing key or a different listing ID does.
    if ((plan->keyChanged || plan->listingVerified || made.listingKeyId != account.listingKeyId) &&
        m_ops.refreshAll)
        m_ops.refreshAll();
}

// Ends the save without an error and without storing anything. The row is switched on before
// setSaving, whose changed signal then covers both.
void EditAccountModel::revealListingRow() {
    m_showsBothRows = true;
    setSaving(false);
    Q_EMIT listingRowRevealed();
}

void EditAccountModel::failSave(const Account& account, const std::exception_ptr& error) {
    const QString reference = Account::logReference(account.id);
    const char* function = "verifyAndSave(_:)";
    // Rethrowing is the way to sort a std::exception_ptr by type: a SheetProblem brings its own
    // text, while anything else is worded by KeyTestVerdicts.
    try {
        std::rethrow_exception(error);
    } catch (const SheetProblem& problem) {
        editLog(QStringLiteral("Accounts: saving ") + reference + QStringLiteral(" refused: ") + problem.log,
                function);
        // Depends on the exact log text thrown in decideVendorTest; if that text changes, refused
        // vendor numbers are counted as key problems.
        send(QStringLiteral("Account.editFailed"),
             {{QStringLiteral("reason"), problem.log == QLatin1String("vendor number refused")
                                             ? QStringLiteral("vendor")
                                             : QStringLiteral("key")}});
        m_error = problem.text;
    } catch (...) {
        editLog(QStringLiteral("Accounts: saving ") + reference + QStringLiteral(" failed: ") +
                    KeyTestVerdicts::httpErrorSummary(error),
                function);
        const std::optional<int> status = qsw::httpStatusCode(error);
        // An HTTP error with status 401 is sent as "http401", and an error without a status as
        // "other".
        send(QStringLiteral("Account.editFailed"),
             {{QStringLiteral("reason"),
               status ? QStringLiteral("http") + QString::number(*status) : QStringLiteral("other")}});
        m_error = KeyTestVerdicts::keyCheckFailureMessage(error);
    }
    // Comes last because its changed signal also announces the new m_error, which was set without
    // one.
    setSaving(false);
}

void EditAccountModel::saveWithoutKeys(const QString& name, const QString& issuer,
                                       const std::optional<QString>& vendor) {
    // Key ID, listing key ID and key access are left at their defaults, which makes this a record
    // without keys.
    Account made;
    made.id = m_editing.id;
    made.name = name.isEmpty() ? m_editing.name : name;
    made.issuerId = issuer;
    made.vendorNumber = vendor;
    // config.json first: a keyring that lost the keys while the configuration still names them would
    // leave an account that can only fail.
    if (made != m_editing) {
        // Returning here leaves the keyring untouched, so the old record and its keys still match.
        if (!m_store.updateAccount(made)) return setError(AddAccountModel::configNotSaved().description());
        editLog(QStringLiteral("Accounts: removed every key from ") + Account::logReference(m_editing.id) +
                    QStringLiteral(", was ") + m_editing.logDescription(),
                "saveWithoutKeys(_:name:issuer:vendorNumber:)");
        send(QStringLiteral("Account.edited"), {{QStringLiteral("key"), QStringLiteral("removed")},
                                                {QStringLiteral("listingKey"), QStringLiteral("none")}});
    }
    // The items go even when the record was keyless already; failures are ignored. Once started they
    // go whatever happens next, quitting included: the account stays, and the sweep keeps the items of
    // an account it knows.
    const KeychainStore keychain = m_keychain;
    const QUuid id = m_editing.id;
    // Captures only copies and not the model, which may be gone before the deletion is done.
    qsw::runOnWorkerToCompletion([keychain, id] {
        for (const QString& item :
             {KeychainStore::mainKeyAccount(id), KeychainStore::listingKeyAccount(id)}) {
            // Each item has its own try, so a failure on the main key does not keep the listing
            // key from being deleted.
            try {
                keychain.deleteItem(item);
            } catch (const std::exception&) {
            }
        }
    });
    Q_EMIT saved();
}

void EditAccountModel::setSaving(bool saving) {
    // Emits changed even if the value is the same; callers rely on this to announce other fields
    // they set just before.
    m_isSaving = saving;
    Q_EMIT changed();
}

void EditAccountModel::send(const QString& signal, const QMap<QString, QString>& parameters) const {
    if (m_ops.send) m_ops.send(signal, parameters);
}

}  // namespace orv
