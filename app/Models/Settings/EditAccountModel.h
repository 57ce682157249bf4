#pragma once
// The model behind the sheet in which the user edits one App Store Connect account: its name, its
// Issuer ID, its API keys (one "API key:" row, or an analytics row and a separate listing row) and its
// optional vendor number. It always edits an existing account; adding one is AddAccountModel's.
//
// A chosen key file is tested at once against App Store Connect with the key held in memory only (a
// one-time key), and placed into the row whose job its access fits. save() checks the fields, then
// tests what changed (the main key, a separate listing key, the vendor number), writes the keys into
// the keyring and the account into config.json, and tells the agent to refresh when a key changed.
// The previous key texts are read before anything is written: a failed later write (the keyring or
// config.json) puts them back, so the keys and the configuration never disagree. The model keeps
// nothing of the account but what the user typed until the save; the Accounts tab follows through the
// store's accounts notification.
//
// Tests and saves run as chains of blocking calls on workers whose answers come back to the main
// thread (runOnWorker); an answer for a model that is gone is dropped, and a key test whose row has
// since had another file chosen is ignored (each test carries its row's generation).
//
// `changed` fires once per change of state the sheet shows; setting a field to the text it has fires
// nothing. Main thread only.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/ASCKeyAccess.h"
#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "app/Models/Accounts/AddAccountModel.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class EditAccountModel : public QObject {
    Q_OBJECT

public:
    // The job of a key row.
    enum class Job { analytics, listing };
    // Where a stored key lives in the keyring: the account's UUID text, or that text + "/listing".
    enum class KeySlot { main, listing };

    struct Operations {
        // The key test (worker thread, blocking). Default: the one-time-key probe.
        AddAccountModel::Check checkKey;
        // The vendor number test with the main key in memory (worker thread, blocking): nothing when
        // the number works, else the message and whether it settles the matter. Default: the probe's.
        std::function<std::optional<SalesReportCheckMessage>(
            const QString& vendorNumber, const QString& issuer, const QString& keyID, const QString& pem)>
            checkVendor;
        // Asks the agent to refresh every app.
        std::function<void()> refreshAll;
        // Clears the account-setup error card once an account was saved with working keys.
        std::function<void()> clearSetupCard;
        // A usage signal.
        AddAccountModel::Send send;
    };

    // A question to put to the user before a key goes.
    struct Question {
        QString title;
        QString message;
    };

    // The keys it saves record `store`'s data folder (KeychainStore::withFolder).
    EditAccountModel(DataStore& store, KeychainStore keychain, Account editing, Operations operations,
                     QObject* parent = nullptr);
    ~EditAccountModel() override;

    const Account& editing() const { return m_editing; }

    // ---- fields, as typed ----
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString issuer() const { return m_issuer; }
    void setIssuer(const QString& issuer);
    QString vendorNumber() const { return m_vendor; }
    void setVendorNumber(const QString& vendor);
    QString keyID(Job job) const;
    void setKeyID(Job job, const QString& keyID);

    // ---- what the sheet shows ----
    bool showsBothRows() const { return m_showsBothRows; }
    void setShowsBothRows(bool both);
    // "API key:" in one row, "Analytics key:" / "Listing key:" in two.
    QString rowLabel(Job job) const;
    // "Replace…" once the row has a key file or a stored key, else "Choose .p8 Key…".
    QString chooseTitle(Job job) const;
    bool hasKey(Job job) const;
    // The row's missing-key notice, and whether it is shown.
    QString missingNote(Job job) const;
    bool isNoteShown(Job job) const;
    bool isTesting(Job job) const;
    bool isSaving() const { return m_isSaving; }
    bool canSave() const;
    QString errorText() const { return m_error; }
    Question removalQuestion(Job job) const;
    // A save waits for the user's answer to "This key can’t read analytics reports".
    bool isAskingNoAnalytics() const { return bool(m_noAnalyticsAnswer); }

    // ---- operations ----
    // The chosen file read and checked, put into the row and tested.
    void loadKeyFile(Job job, const QString& path);
    // The row's key goes (after the user confirmed removalQuestion).
    void removeKey(Job job);
    // Field checks, then the save (keyless, or verified); returns at once. Nothing while saving or
    // while a key test runs.
    void save();
    // The answer to noAnalyticsQuestionAsked: save anyway, or stop the save.
    void answerNoAnalytics(bool saveAnyway);

    static QUrl teamKeysURL();

Q_SIGNALS:
    void changed();
    // The save waits for answerNoAnalytics.
    void noAnalyticsQuestionAsked();
    // The save stopped to show the listing row: the key cannot read the listing.
    void listingRowRevealed();
    // The account was saved (or nothing needed saving): the sheet closes.
    void saved();

private:
    struct KeyRow;
    struct RowKey;
    struct SavePlan;
    struct SheetProblem;

    KeyRow& row(Job job) const;
    Job other(Job job) const;
    void showStored(Job job, const std::optional<QString>& id, KeySlot slot);
    void setError(const QString& text);

    void testChosenKey(Job job);
    void keyTested(Job job, quint64 token, const QString& keyID, const QList<TrackedApp>& apps,
                   const std::optional<ASCKeyCheck>& check, const std::exception_ptr& error);
    void place(Job job, const QList<ASCKeyAccess>& access);
    void refuse(Job job, const QString& message, const QString& reason);
    void moveKey(Job from, Job to);
    void clearRow(Job job);
    void revertChoice(Job job);
    std::optional<RowKey> rowKey(Job job) const;
    void checkKeyTeam(const QStringList& unlistedAppIDs, const QList<TrackedApp>& apps) const;

    // The save's steps, in order.
    void saveWithoutKeys(const QString& name, const QString& issuer, const std::optional<QString>& vendor);
    void keysRead(const std::shared_ptr<SavePlan>& plan);
    void testMainKey(const std::shared_ptr<SavePlan>& plan);
    void mainKeyAccepted(const std::shared_ptr<SavePlan>& plan, const QList<ASCKeyAccess>& missing);
    void decideListingTest(const std::shared_ptr<SavePlan>& plan);
    void decideVendorTest(const std::shared_ptr<SavePlan>& plan);
    void storeKeys(const std::shared_ptr<SavePlan>& plan);
    void finishSave(const std::shared_ptr<SavePlan>& plan);
    void revealListingRow();
    void failSave(const Account& account, const std::exception_ptr& error);
    // Runs `work` on a worker; its value goes to `next` on the main thread, a failure to failSave.
    template <typename T>
    void step(const std::shared_ptr<SavePlan>& plan, std::function<T()> work, std::function<void(T)> next);

    void setSaving(bool saving);
    void send(const QString& signal, const QMap<QString, QString>& parameters) const;

    DataStore& m_store;
    KeychainStore m_keychain;
    const Account m_editing;
    Operations m_ops;

    QString m_name;
    QString m_issuer;
    QString m_vendor;
    std::unique_ptr<KeyRow> m_analyticsRow;
    std::unique_ptr<KeyRow> m_listingRow;
    QString m_error;
    bool m_showsBothRows = false;
    bool m_isSaving = false;
    quint64 m_lastToken = 0;
    std::function<void(bool)> m_noAnalyticsAnswer;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
