#pragma once
// The Accounts tab: the App Store Connect accounts of config.json in stored order, each named with a
// warning triangle when a key is missing (the warning as its tooltip), and the buttons that add an
// account (the add-account flow, then the app picker), remove one after a question, edit one in the
// account sheet and choose its apps. It keeps no account data: rows are read from the store and the
// table reloads when the accounts change.
//
// Main thread only.
#include <QUuid>
#include <optional>

#include "app/ViewControllers/Settings/SettingsContext.h"
#include "app/ViewControllers/Settings/SettingsTab.h"

class QPushButton;
class QTableWidget;
class QToolButton;

namespace orv {

class AccountsViewController : public SettingsTab {
    Q_OBJECT
public:
    explicit AccountsViewController(SettingsContext& context, QWidget* parent = nullptr);
    ~AccountsViewController() override;

    // Selects that account's row alone and focuses the table; nothing for no id or an unknown one.
    void select(const std::optional<QUuid>& accountID);

    QTableWidget* tableView() const { return m_tableView; }
    QToolButton* addButton() const { return m_addButton; }
    QToolButton* removeButton() const { return m_removeButton; }
    QPushButton* editButton() const { return m_editButton; }
    QPushButton* chooseAppsButton() const { return m_chooseAppsButton; }

    void addAccount();
    // Asks first; "Remove" removes the account, its apps and keys through the store.
    void removeAccount();
    void editAccount();
    void chooseApps();

Q_SIGNALS:
    // The user removed an account (for its usage signal).
    void accountRemoved();

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcons();
    void reload();
    void updateButtons();
    std::optional<Account> selectedAccount() const;

    SettingsContext& m_context;
    QTableWidget* m_tableView;
    QToolButton* m_addButton;
    QToolButton* m_removeButton;
    QPushButton* m_editButton;
    QPushButton* m_chooseAppsButton;
};

}  // namespace orv
