#pragma once
// The sheet in which the user adds an App Store Connect account: a first page to choose how the keys
// are arranged (one Admin key, or two limited keys), then numbered steps that explain how to make
// each key and ask for the key files, the Issuer ID and a name. Testing and saving are the model's;
// the sheet shows the model's state and calls its operations. After a successful add the sheet
// closes and hands the new account and the apps its key sees to the presenter's `onAdded`, which
// opens the app picker.
//
// Keyboard: Tab goes through the page's controls, then Back, Cancel and Continue / Add Account;
// Return presses Continue / Add Account (nothing while it is disabled); Escape presses Cancel (nothing
// while a key test runs).
//
// Main thread only.
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/Models/Accounts/AddAccountModel.h"
#include "app/Views/Common/SetupSheet.h"

class QLineEdit;
class QMessageBox;
class QPushButton;
class QToolButton;
class QUrl;

namespace orv {

struct AccountSetupContext;
class CircularSpinner;
class KeyFileRow;
class RoleLabel;
class SetupChoiceCard;
class SetupNote;

class AddAccountView : public SetupSheet {
    Q_OBJECT

public:
    enum class Page { choose, setup };

    struct Environment {
        // Opens a web page (the App Store Connect API keys page).
        std::function<void(const QUrl&)> openURL;
        // Asks for a key file with the message; its path, or nothing when cancelled. Default: a
        // file dialog on the sheet.
        std::function<std::optional<QString>(QWidget* parent, const QString& message)> chooseFile;
    };

    AddAccountView(AddAccountModel::Operations operations, Environment environment,
                   QWidget* parent = nullptr);
    ~AddAccountView() override;

    // Makes the model with the context's test and save and shows the sheet over `from`'s window;
    // `onAdded` runs once the account is saved and the sheet has closed.
    static AddAccountView* presentSheet(const AccountSetupContext& context,
                                        std::function<void(const Account&, const QList<ASCApp>&)> onAdded,
                                        QWidget* from);

    AddAccountModel& model() const { return *m_model; }
    Page page() const { return m_page; }
    void showPage(Page page, bool goingBack);
    void chooseKeyFile(bool listing);
    static QString openPanelMessage(AddAccountModel::Method method, bool listing);

    // ---- controls (for the keyboard and tests) ----
    QPushButton* backButton() const { return m_back; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* addButton() const { return m_add; }
    SetupChoiceCard* card(AddAccountModel::Method method) const;
    // Setup page only (null on the choose page).
    QLineEdit* issuerField() const { return m_issuer; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* keyFileButton(bool listing) const;
    QLineEdit* keyIDField(bool listing) const;
    QWidget* keyIDRow(bool listing) const;
    QToolButton* removeListingButton() const;
    SetupNote* problemNote(bool listing) const;
    SetupNote* saveProblemNote() const { return m_saveProblem; }
    // The setup page's step texts, in order.
    QStringList stepTexts() const;
    QMessageBox* noListingKeyQuestion() const { return m_question; }
    bool isShowingProgress() const;

protected:
    // Escape and the close button: Cancel, while it is enabled.
    void reject() override;

private:
    QWidget* buildChoosePage();
    QWidget* buildSetupPage();
    KeyFileRow* buildKeyRow(bool listing);
    KeyFileRow* keyRow(bool listing) const { return listing ? m_listingRow : m_mainRow; }
    // Reads the chosen file (its problem goes to the slot) and hands its text to the model.
    void loadKeyFile(const QString& path, bool listing);
    QLineEdit* makeField(const QString& placeholder, const QString& accessibleName);
    void refresh();
    void refreshTabOrder();
    void askAboutListingKey();

    AddAccountModel* m_model;
    Environment m_environment;
    Page m_page = Page::choose;
    bool m_goingBack = false;

    QPushButton* m_back;
    QPushButton* m_cancel;
    QPushButton* m_continue;
    QPushButton* m_add;
    CircularSpinner* m_spinner;
    RoleLabel* m_progress;
    QList<std::pair<AddAccountModel::Method, SetupChoiceCard*>> m_cards;

    QLineEdit* m_issuer = nullptr;
    QLineEdit* m_name = nullptr;
    KeyFileRow* m_mainRow = nullptr;
    KeyFileRow* m_listingRow = nullptr;
    SetupNote* m_saveProblem = nullptr;
    QWidget* m_setupPage = nullptr;
    QPointer<QMessageBox> m_question;
};

}  // namespace orv
