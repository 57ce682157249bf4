#pragma once
// The sheet in which the user edits one App Store Connect account of the Accounts tab: its name, its
// Issuer ID, its API keys (one "API key:" row, or an analytics row and a separate listing row) and
// its optional vendor number. The sheet shows an EditAccountModel and hands it what the user types
// and chooses; the key tests, the keyring and config.json writes and their rollback are the model's.
// The sheet asks the questions (removing a key, a key that can't read analytics) and closes once the
// model has saved.
//
// Keyboard: Tab goes through the fields and row buttons in reading order, then Cancel and Save;
// Return presses Save (nothing while a test or a save runs); Escape presses Cancel (nothing while
// saving). A window-modal dialog over the settings window, deleted once closed. Main thread only.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Accounts/Account.h"
#include "app/Models/Settings/EditAccountModel.h"
#include "app/Services/Accounts/AccountSetupContext.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace orv {

class CircularSpinner;
class KeyFileRow;
class RoleLabel;

class EditAccountSheet : public QDialog {
    Q_OBJECT

public:
    using Job = EditAccountModel::Job;

    struct Environment {
        // Asks for a key file; its path, or nothing when cancelled. Default: the desktop's chooser.
        std::function<std::optional<QString>(QWidget* parent, const QString& message)> chooseFile;
        // Default: the context's.
        std::function<void(const QUrl&)> openURL;
        // The model's operations; those left empty are the context's (the agent's refresh, usage
        // signals, the setup card) or the model's own (the one-time-key probe).
        EditAccountModel::Operations operations;
    };

    EditAccountSheet(AccountSetupContext context, Account editing, Environment environment = {},
                     QWidget* parent = nullptr);
    ~EditAccountSheet() override;

    // Makes the sheet for the account and opens it window-modal over `from`'s window.
    static EditAccountSheet* present(const AccountSetupContext& context, const Account& account,
                                     QWidget* from);

    EditAccountModel& model() const { return *m_model; }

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
    QString errorText() const;
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The question on screen (a removal or the no-analytics question), if any.
    QMessageBox* question() const;

    // The file chooser for a row, then the model loads its answer.
    void chooseKeyFile(Job job);
    // Asks first, then the model removes the row's key.
    void confirmRemoval(Job job);
    void cancel();

protected:
    // Escape and the close button: Cancel, unless a save runs.
    void reject() override;

private:
    KeyFileRow* row(Job job) const { return job == Job::analytics ? m_analyticsRow : m_listingRow; }
    KeyFileRow* buildRow(Job job);
    QWidget* buildHelp();
    QWidget* buildVendorHelp();
    void setGridRowShown(int gridRow, bool shown);
    // Shows the model's state.
    void refresh();
    void askAboutNoAnalytics();

    AccountSetupContext m_context;
    Environment m_environment;
    EditAccountModel* m_model;

    QLineEdit* m_nameField;
    QLineEdit* m_issuerField;
    QLineEdit* m_vendorField;
    // Each key row's caption ("API key:", ...) stands in the form's first column, its row in the
    // second, its warning in the line beneath.
    QLabel* m_analyticsCaption = nullptr;
    QLabel* m_listingCaption = nullptr;
    KeyFileRow* m_analyticsRow = nullptr;
    KeyFileRow* m_listingRow = nullptr;
    RoleLabel* m_errorLabel;
    CircularSpinner* m_spinner;
    QPushButton* m_saveButton;
    QPushButton* m_cancelButton;
    QGridLayout* m_grid = nullptr;
    QPointer<QMessageBox> m_question;
    // What the sheet's size depends on, as last laid out.
    QString m_layoutShown;
};

}  // namespace orv
