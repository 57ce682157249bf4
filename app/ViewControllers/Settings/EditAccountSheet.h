#pragma once
// The sheet in which the user edits one App Store Connect account of the Accounts tab: its name, its
// Issuer ID, its API keys (one "API key:" row, or an analytics row and a separate listing row) and
// its optional vendor number. It always edits an existing account; adding one is the add-account
// sheet's.
//
// A chosen key file is tested at once against App Store Connect with the key held in memory only (a
// one-time key), and placed into the row whose job its access fits. "Save" checks the fields, then
// tests what changed (the main key, a separate listing key, the vendor number), writes the keys into
// the keyring and the account into config.json, and tells the agent to refresh when a key changed.
// The previous key texts are read before anything is written: a failed later write (the keyring or
// config.json) puts them back, so the keys and the configuration never disagree. The sheet keeps
// nothing of the account but what the user typed until the save; the Accounts tab follows through
// the store's accounts notification.
//
// Tests and saves run as chains of blocking calls on workers whose answers come back to the main
// thread (runOnWorker); an answer for a sheet that is gone is dropped, and a key test whose row has
// since had another file chosen is ignored (each test carries its row's generation).
//
// Keyboard: Tab goes through the fields and row buttons in reading order, then Cancel and Save;
// Return presses Save (nothing while a test or a save runs); Escape presses Cancel (nothing while
// saving). A window-modal dialog over the settings window, deleted once closed. Main thread only.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/ASCKeyAccess.h"
#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Services/SalesReports/SalesReportCheckMessage.h"
#include "app/Models/AddAccountModel.h"
#include "app/Services/AccountSetupContext.h"
#include "utils/CancelToken.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace orv {

class CircularSpinner;
class RoleLabel;

class EditAccountSheet : public QDialog {
    Q_OBJECT

public:
    // The job of a key row.
    enum class Job { analytics, listing };
    // Where a stored key lives in the keyring: the account's UUID text, or that text + "/listing".
    enum class KeySlot { main, listing };

    struct Environment {
        // Asks for a key file; its path, or nothing when cancelled. Default: the desktop's chooser.
        std::function<std::optional<QString>(QWidget* parent, const QString& message)> chooseFile;
        // Default: the context's.
        std::function<void(const QUrl&)> openURL;
        // The key test (worker thread, blocking). Default: the context's one-time-key test.
        AddAccountModel::Check checkKey;
        // The vendor number test with the main key in memory (worker thread, blocking): nothing when
        // the number works, else the message and whether it settles the matter.
        std::function<std::optional<SalesReportCheckMessage>(
            const QString& vendorNumber, const QString& issuer, const QString& keyID, const QString& pem)>
            checkVendor;
        // Asks the agent to refresh every app. Default: the context's agent.
        std::function<void()> refreshAll;
        // A usage signal. Default: the context's.
        AddAccountModel::Send send;
    };

    EditAccountSheet(AccountSetupContext context, Account editing, Environment environment = {},
                     QWidget* parent = nullptr);
    ~EditAccountSheet() override;

    // Makes the sheet for the account and opens it window-modal over `from`'s window.
    static EditAccountSheet* present(const AccountSetupContext& context, const Account& account,
                                     QWidget* from);

    static QUrl teamKeysURL();

    const Account& editing() const { return m_editing; }
    bool showsBothRows() const { return m_showsBothRows; }
    bool isSaving() const { return m_isSaving; }

    // ---- controls (for the keyboard and tests) ----
    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* issuerField() const { return m_issuerField; }
    QLineEdit* vendorField() const { return m_vendorField; }
    QLineEdit* keyIDField(Job job) const;
    QPushButton* chooseButton(Job job) const;
    QToolButton* removeButton(Job job) const;
    QLabel* rowLabel(Job job) const;
    // The row's missing-key notice (its text, and whether it is shown).
    QString noteText(Job job) const;
    bool isNoteShown(Job job) const;
    bool isRowShown(Job job) const;
    bool isTesting(Job job) const;
    QString errorText() const;
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The question on screen (a removal or the no-analytics question), if any.
    QMessageBox* question() const;

    // ---- operations ----
    void setShowsBothRows(bool both);
    void refreshKeyNotes();
    void updateSaveButton();
    // The file chooser for a row, then loadKeyFile with its answer.
    void chooseKeyFile(Job job);
    // What the chooser's answer does: the file read and checked, put into the row and tested.
    void loadKeyFile(Job job, const QString& path);
    void removeKey(Job job);
    // Field checks, then the save (keyless, or verified); returns at once.
    void verifyAndSave();
    void cancel();

protected:
    // Escape and the close button: Cancel, unless a save runs.
    void reject() override;

private:
    struct KeyRow;
    struct RowKey;
    struct SavePlan;
    struct SheetProblem;

    KeyRow& row(Job job) const;
    KeyRow& other(const KeyRow& row) const;
    QWidget* buildRowControls(KeyRow& row, Job job);
    QWidget* buildHelp();
    QWidget* buildVendorHelp();
    void showStored(KeyRow& row, const std::optional<QString>& id, KeySlot slot);
    bool hasKey(const KeyRow& row) const;
    void setGridRowShown(int gridRow, bool shown);

    void testChosenKey(KeyRow& row);
    void keyTested(KeyRow& row, quint64 token, const QString& keyID, const QList<TrackedApp>& apps,
                   const std::optional<ASCKeyCheck>& check, const std::exception_ptr& error);
    void place(KeyRow& row, const QList<ASCKeyAccess>& access);
    void refuse(KeyRow& row, const QString& message, const QString& reason);
    void moveKey(KeyRow& from, KeyRow& to);
    void clearRow(KeyRow& row);
    void revertChoice(KeyRow& row);
    void confirmRemoval(KeyRow& row, const QString& title, const QString& message);
    std::optional<RowKey> rowKey(const KeyRow& row) const;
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

    void confirmNoAnalytics(std::function<void(bool)> answer);
    void setSaving(bool saving);
    void setError(const QString& text);
    void send(const QString& signal, QMap<QString, QString> parameters) const;
    void dismiss();

    AccountSetupContext m_context;
    const Account m_editing;
    Environment m_environment;

    QLineEdit* m_nameField;
    QLineEdit* m_issuerField;
    QLineEdit* m_vendorField;
    std::unique_ptr<KeyRow> m_analyticsRow;
    std::unique_ptr<KeyRow> m_listingRow;
    RoleLabel* m_errorLabel;
    CircularSpinner* m_spinner;
    QPushButton* m_saveButton;
    QPushButton* m_cancelButton;
    QGridLayout* m_grid = nullptr;
    QPointer<QMessageBox> m_question;
    bool m_showsBothRows = false;
    bool m_isSaving = false;
    quint64 m_lastToken = 0;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
