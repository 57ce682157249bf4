/*
 * Shows a searchable table of insight kinds with a check box for each, and saves every click at
 * once, so Done merely closes the sheet. The settings hold the hidden kinds, hence a ticked box
 * means that its kind is absent from that list. The search replaces m_visibleKinds and reload
 * rebuilds the rows from it; a row number is what ties a check box to its kind. Changes are
 * announced after saving, so that listeners read the new list.
 */
#include "app/ViewControllers/Settings/InsightKindsViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SheetPresentation.h"
#include "app/Views/Settings/SettingsSections.h"

namespace orv {

// Starts with all hideable kinds, and fills the table last, once its columns are set up. The sheet
// deletes itself after closing, so it must be created with new and no plain pointer to it should
// be kept beyond the closed signal.
InsightKindsViewController::InsightKindsViewController(SettingsContext& context, QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_context(context),
      m_visibleKinds(SettingsRules::hideableKinds()),
      m_searchField(new QLineEdit(this)),
      m_tableView(new QTableWidget(this)),
      m_showAllButton(new QPushButton(QStringLiteral("Show All"), this)),
      m_doneButton(new QPushButton(QStringLiteral("Done"), this)) {
    setObjectName(QStringLiteral("InsightKindsSheet"));
    setWindowTitle(QStringLiteral("Choose Insights to Show"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    SheetPresentation::pressFocusedButtonOnReturn(*this);
    resize(520, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(
        SettingsSections::makeNoteLabel(QStringLiteral("Uncheck the insights you don’t want to see."), this));
    column->addSpacing(12);
    m_searchField->setPlaceholderText(QStringLiteral("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setAccessibleName(QStringLiteral("Search insights"));
    column->addWidget(m_searchField);
    column->addSpacing(8);
    m_tableView->setColumnCount(3);
    m_tableView->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Insight"), QStringLiteral("Category")});
    m_tableView->setAccessibleName(QStringLiteral("Insight kinds"));
    m_tableView->verticalHeader()->hide();
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setTextElideMode(Qt::ElideRight);
    m_tableView->setColumnWidth(0, 28);
    m_tableView->setColumnWidth(1, 300);
    // The category column takes whatever the first two leave. At the initial width of 520 less 40
    // of margins, that is about 480 - 28 - 300 = 152 pixels.
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    column->addWidget(m_tableView, 1);
    column->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_showAllButton);
    buttons->addStretch(1);
    buttons->addWidget(m_doneButton);
    column->addLayout(buttons);
    m_doneButton->setDefault(true);
    // An auto-default button takes over the default role when it gets the focus; without this,
    // Done would lose it to Show All.
    m_showAllButton->setAutoDefault(false);
    setTabOrder(m_searchField, m_tableView);
    setTabOrder(m_tableView, m_showAllButton);
    setTabOrder(m_showAllButton, m_doneButton);

    connect(m_searchField, &QLineEdit::textChanged, this, &InsightKindsViewController::searchChanged);
    connect(m_showAllButton, &QPushButton::clicked, this, &InsightKindsViewController::showAll);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

// The constructor's reload leaves the Show All button alone, so its state is first set here.
void InsightKindsViewController::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateShowAll();
    m_searchField->setFocus();
}

// Accepting, rejecting and Escape all end up here, and m_closed limits the signal to one emission.
// Deletion on close is deferred to the event loop, so the members can still be used after the base
// call.
void InsightKindsViewController::done(int result) {
    QDialog::done(result);
    if (m_closed) return;
    m_closed = true;
    Q_EMIT closed();
}

// Filtering loses no ticks, because each click is already in the store and reload reads them from
// there.
void InsightKindsViewController::searchChanged() {
    m_visibleKinds = SettingsRules::filteredKinds(m_searchField->text());
    reload();
}

// Rebuilds every row; the table disposes of the check boxes and items that are replaced or cut off
// by a smaller row count.
void InsightKindsViewController::reload() {
    const QStringList& hidden = m_context.store.settings().hiddenInsightKinds;
    m_tableView->setRowCount(int(m_visibleKinds.size()));
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, this);
    for (int row = 0; row < m_visibleKinds.size(); ++row) {
        const SettingsRules::KindRow& kind = m_visibleKinds.at(row);
        auto* check = new QCheckBox(m_tableView);
        check->setChecked(!hidden.contains(kind.kind.rawValue()));
        check->setAccessibleName(kind.title);
        check->setStyleSheet(QStringLiteral("margin-left: 6px;"));
        // The captured row stays valid because each change of m_visibleKinds is followed by a
        // reload, which makes new boxes with new numbers.
        connect(check, &QCheckBox::clicked, this, [this, row](bool on) { setKindVisible(row, on); });
        m_tableView->setCellWidget(row, 0, check);
        m_tableView->setItem(row, 1, new QTableWidgetItem(kind.title));
        // A kind may have no category; its cell is then left blank.
        const std::optional<Insight::Category> category = kind.kind.category();
        auto* categoryItem = new QTableWidgetItem(category ? category->title() : QString());
        categoryItem->setForeground(secondary);
        m_tableView->setItem(row, 2, categoryItem);
    }
}

// Doesn't reload, since the clicked box already shows its new state and replacing the row widgets
// would take the keyboard focus away from it.
void InsightKindsViewController::setKindVisible(int row, bool visible) {
    if (row < 0 || row >= m_visibleKinds.size()) return;
    const Insight::Kind kind = m_visibleKinds.at(row).kind;
    m_context.changeSettings(
        [kind, visible](SyncSettings& settings) { settings.setInsightKind(kind, visible); });
    updateShowAll();
    DataStoreChanges::announce(m_context.notifications, &DataStoreChanges::insightsChanged);
}

// Clears the whole hidden list, including kinds that the current search filters out. Unlike a
// single click, this changes boxes the user didn't touch, so the rows are rebuilt to show them
// ticked.
void InsightKindsViewController::showAll() {
    m_context.changeSettings([](SyncSettings& settings) { settings.hiddenInsightKinds.clear(); });
    updateShowAll();
    DataStoreChanges::announce(m_context.notifications, &DataStoreChanges::insightsChanged);
    reload();
}

// Follows the stored list and not the visible rows: one hidden kind keeps the button enabled even
// when the search doesn't show it.
void InsightKindsViewController::updateShowAll() {
    m_showAllButton->setEnabled(!m_context.store.settings().hiddenInsightKinds.isEmpty());
}

}  // namespace orv
