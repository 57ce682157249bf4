/*
 * Shows the accounts in a two-column table and passes what the user does with the selected one to
 * callbacks of the settings context or, for a removal, to the store. reload fills the table in the
 * store's order, so that a row number serves as an index into the store's list. It runs at the end
 * of the constructor and on each accountsChanged signal, and the button handlers do not edit rows
 * themselves. Editing, choosing apps and removing look up the account when they run, while
 * updateButtons enables the buttons to match the selection and the callbacks that are set.
 */
#include "app/ViewControllers/Settings/AccountsViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Models/Settings/SettingsRules.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Settings/SettingsSections.h"
#include "platform/AppLog.h"
#include "utils/ui/Alert.h"

namespace orv {

AccountsViewController::AccountsViewController(SettingsContext& context, QWidget* parent)
    : SettingsTab(parent),
      m_context(context),
      m_tableView(new QTableWidget(this)),
      m_addButton(
          SettingsSections::makeSquareButton(QStringLiteral("plus"), QStringLiteral("Add account"), this)),
      m_removeButton(SettingsSections::makeSquareButton(QStringLiteral("minus"),
                                                        QStringLiteral("Remove account"), this)),
      m_editButton(new QPushButton(QStringLiteral("Edit…"), this)),
      m_chooseAppsButton(new QPushButton(QStringLiteral("Choose Apps…"), this)) {
    setMinimumSize(SettingsSections::pageWidth, SettingsSections::pageHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(SettingsSections::margin, SettingsSections::margin, SettingsSections::margin,
                               SettingsSections::margin);
    column->setSpacing(0);
    column->addWidget(SettingsSections::makeNoteLabel(
        QStringLiteral("Connect App Store Connect accounts and choose which apps to track."), this));
    column->addSpacing(14);
    m_tableView->setColumnCount(2);
    m_tableView->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Issuer ID")});
    m_tableView->setAccessibleName(QStringLiteral("Accounts"));
    m_tableView->verticalHeader()->hide();
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setTextElideMode(Qt::ElideMiddle);
    m_tableView->setMinimumHeight(220);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setMinimumSectionSize(120);
    column->addWidget(m_tableView, 1);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    buttons->addWidget(m_editButton);
    // Qt adds the row's spacing of 4 between the two buttons besides any explicit gap, so the
    // extra here is 12 - 4 = 8 and the buttons stand 12 apart.
    buttons->addSpacing(12 - buttons->spacing());
    buttons->addWidget(m_chooseAppsButton);
    column->addLayout(buttons);
    m_editButton->setAccessibleName(QStringLiteral("Edit account"));
    m_chooseAppsButton->setAccessibleName(QStringLiteral("Choose Apps"));

    connect(m_addButton, &QToolButton::clicked, this, &AccountsViewController::addAccount);
    connect(m_removeButton, &QToolButton::clicked, this, &AccountsViewController::removeAccount);
    connect(m_editButton, &QPushButton::clicked, this, &AccountsViewController::editAccount);
    connect(m_chooseAppsButton, &QPushButton::clicked, this, &AccountsViewController::chooseApps);
    // The clicked cell is dropped: the first click of the double click has already selected the
    // row, and editAccount works from the selection.
    connect(m_tableView, &QTableWidget::cellDoubleClicked, this, [this] { editAccount(); });
    // Connected before the first reload, so filling the table already keeps the buttons up to
    // date.
    connect(m_tableView, &QTableWidget::itemSelectionChanged, this, &AccountsViewController::updateButtons);
    // This signal is what brings an added, edited or removed account into the table.
    connect(&m_context.store.changes(), &DataStoreChanges::accountsChanged, this,
            &AccountsViewController::reload);
    updateIcons();
    reload();
}

AccountsViewController::~AccountsViewController() = default;

// The symbols are tinted images and do not follow a new palette by themselves, so they are made
// again after the base class has handled the change.
void AccountsViewController::changeEvent(QEvent* event) {
    SettingsTab::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateIcons();
}

void AccountsViewController::updateIcons() {
    SettingsSections::tintSymbols({m_addButton, m_removeButton}, this);
}

void AccountsViewController::reload() {
    const std::optional<Account> selected = selectedAccount();
    const QList<Account>& accounts = m_context.store.accounts();
    const QIcon warningIcon = SymbolIcons::tintedIcon(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                                      ColorRole::systemYellow, this);
    // Grows or trims the table in place. Rows that remain get new items below, and the table
    // deletes the items that setItem replaces, so no warning icon or tooltip of an earlier account
    // is left behind.
    m_tableView->setRowCount(int(accounts.size()));
    for (int row = 0; row < accounts.size(); ++row) {
        const Account& account = accounts.at(row);
        auto* name = new QTableWidgetItem(account.name);
        if (const std::optional<QString> warning = SettingsRules::accountWarning(account)) {
            // The triangle follows the name, as the warning belongs to it; the tooltip says why.
            name->setIcon(warningIcon);
            name->setToolTip(*warning);
            // Gives screen readers the warning that the icon and the tooltip show to others.
            name->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Warning: ") + *warning);
        }
        m_tableView->setItem(row, 0, name);
        m_tableView->setItem(row, 1, new QTableWidgetItem(account.issuerId));
    }
    // The selection stays on its account, never on whichever account took its row.
    m_tableView->clearSelection();
    if (selected)
        for (int row = 0; row < accounts.size(); ++row)
            if (accounts.at(row).id == selected->id) m_tableView->selectRow(row);
    updateButtons();
}

// Adding needs a callback but no selection. Editing and choosing apps need both, and removing
// needs just a selection since the store does that work.
void AccountsViewController::updateButtons() {
    const bool selected = selectedAccount().has_value();
    m_addButton->setEnabled(bool(m_context.addAccount));
    m_removeButton->setEnabled(selected);
    m_editButton->setEnabled(selected && m_context.editAccount);
    m_chooseAppsButton->setEnabled(selected && m_context.chooseApps);
}

// Returns a copy, so a caller can keep the account while the store's list changes. No selection
// gives an empty result.
std::optional<Account> AccountsViewController::selectedAccount() const {
    const QList<QTableWidgetItem*> items = m_tableView->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    // The whole row is selected at once, so any of its items gives the same row number.
    const int row = items.first()->row();
    const QList<Account>& accounts = m_context.store.accounts();
    // The row comes from the table and the list from the store, and their lengths can differ for a
    // moment. With two accounts in the store, row 2 gives no account instead of reading past the
    // end.
    if (row < 0 || row >= accounts.size()) return std::nullopt;
    return accounts.at(row);
}

void AccountsViewController::select(const std::optional<QUuid>& accountID) {
    // Without an id, or with one that no account has, the present selection stays as it is.
    if (!accountID) return;
    const QList<Account>& accounts = m_context.store.accounts();
    for (int row = 0; row < accounts.size(); ++row) {
        if (accounts.at(row).id != *accountID) continue;
        m_tableView->clearSelection();
        m_tableView->selectRow(row);
        m_tableView->scrollToItem(m_tableView->item(row, 0));
        // The keyboard focus is taken just in a visible window. The row is selected and scrolled
        // to in either case.
        if (window()->isVisible()) m_tableView->setFocus();
        return;
    }
}

void AccountsViewController::addAccount() {
    // The callback may be unset, so it is tested here as well as in updateButtons; this method is
    // public and can be called without the button.
    if (m_context.addAccount) m_context.addAccount(window());
}

void AccountsViewController::editAccount() {
    // A double click gets here even when the Edit button is disabled, so both the account and the
    // callback are checked again.
    if (const std::optional<Account> account = selectedAccount(); account && m_context.editAccount)
        m_context.editAccount(window(), *account);
}

void AccountsViewController::chooseApps() {
    if (const std::optional<Account> account = selectedAccount(); account && m_context.chooseApps)
        m_context.chooseApps(window(), *account);
}

void AccountsViewController::removeAccount() {
    const std::optional<Account> account = selectedAccount();
    if (!account) return;
    // Counted before the question, so the alert and the log line give the same number.
    const int appCount = int(m_context.store.apps(account->id).size());
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = SettingsRules::removeAccountMessage(*account);
    alert.informativeText = SettingsRules::removeAccountDetail(*account, appCount);
    // The handler below gets a position in this list: 0 is Remove and 1 is Cancel. A new order
    // needs new values for defaultButton, escapeButton and the handler's test.
    alert.buttons = {{QStringLiteral("Remove"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    alert.defaultButton = 0;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("RemoveAccountAlert");
    // The handler keeps the id rather than the account, which may be edited or gone by the time
    // the user answers.
    const QUuid id = account->id;
    qsw::showAlert(alert, window(), this, [this, id, appCount](int button) {
        if (button != 0) return;
        // Looked up again after the answer. If the account has disappeared meanwhile, nothing is
        // logged, removed or signalled.
        const std::optional<Account> current = m_context.store.account(id);
        if (!current) return;
        // The log line is written before the removal and takes its description from the account as
        // it is now, passed through redact.
        ORV_LOG(AppLog::redact(QStringLiteral("Accounts: removed %1 and %2 tracked app(s)")
                                   .arg(current->logDescription())
                                   .arg(appCount)));
        m_context.store.removeAccount(id);
        // Sent after the store has removed the account, so a listener finds it already gone. A
        // cancelled question sends nothing.
        Q_EMIT accountRemoved();
    });
}

}  // namespace orv
