/*
 * Lets the user tick which apps of one account are tracked and applies the difference to the
 * store. The choice lives in m_checkedIDs: it starts from the tracked apps, the check boxes write
 * to it, and showApps redraws the table from it. The app list comes from the caller or loadApps;
 * without it saving does nothing. A save runs through save, which asks before apps are dropped,
 * saveConfirmed, which may query reports on a worker, and commitSave, which changes the store and
 * closes. m_checking and m_checkGeneration keep out a second save or a late answer.
 */
#include "app/ViewControllers/Accounts/AppPickerViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Services/Storage/DataStore.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/ViewControllers/Accounts/ReportActivationView.h"
#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SheetPresentation.h"
#include "app/Views/Common/Typography.h"
#include "platform/AppLog.h"
#include "platform/ValueFormatting.h"
#include "utils/WorkerCall.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

// The values double as table column indexes 0, 1 and 2, so their order has to match the header
// labels and the column count given to the table.
enum PickerColumn { checkColumn, nameColumn, bundleColumn };

}  // namespace

AppPickerViewController::AppPickerViewController(AccountSetupContext context, Account account,
                                                 std::optional<QList<ASCApp>> ascApps, QWidget* parent)
    : QDialog(parent),
      m_context(std::move(context)),
      m_account(std::move(account)),
      m_ascApps(std::move(ascApps)) {
    setObjectName(QStringLiteral("appPicker"));
    setWindowTitle(QStringLiteral("Choose Apps"));
    setFixedWidth(600);
    setMinimumHeight(420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // What the sheet is for, above the list.
    auto* heading =
        SetupSheetParts::label(QStringLiteral("Choose Apps to Track"), ColorRole::label, 15, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("appPicker.heading"));
    auto* explanation = SetupSheetParts::wrapped(
        QStringLiteral("Orvenna fetches the analytics, sales and ratings of the apps you check in ") +
            QStringLiteral("\u201c") + m_account.name + QStringLiteral("\u201d") +
            QStringLiteral(". You can change the choice later."),
        ColorRole::secondaryLabel, 12);
    explanation->setObjectName(QStringLiteral("appPicker.explanation"));
    auto* introduction = new QVBoxLayout;
    introduction->setSpacing(4);
    introduction->addWidget(heading);
    introduction->addWidget(explanation);
    column->addLayout(introduction);
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("appPicker.table"));
    m_table->setAccessibleName(QStringLiteral("Apps"));
    m_table->setHorizontalHeaderLabels({QString(), QStringLiteral("App"), QStringLiteral("Bundle ID")});
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    // The check boxes are the choice; the current row is only where Space acts.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFrameShape(QFrame::StyledPanel);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(checkColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(nameColumn, QHeaderView::Interactive);
    // The bundle identifiers take what is left; a width set on the last column would be its least
    // and bring a horizontal scroll bar.
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The check box's own width with room on both sides, whatever the style draws.
    m_table->setColumnWidth(checkColumn,
                            m_table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_table) + 12);
    m_table->setIconSize(QSize(18, 18));
    m_table->setColumnWidth(nameColumn, 240);
    column->addWidget(m_table, 1);
    // Runs for user clicks and for setChecked alike, and is the one place where a check box
    // changes m_checkedIDs. A row is translated to an app by its position in m_ascApps, so the
    // table must keep the list's order; sorting the table would tick the wrong apps.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || !m_ascApps || item->column() != checkColumn) return;
        const int row = item->row();
        if (row < 0 || row >= m_ascApps->size()) return;
        const QString id = m_ascApps->at(row).id;
        if (item->checkState() == Qt::Checked)
            m_checkedIDs.insert(id);
        else
            m_checkedIDs.remove(id);
        updateSelectAllButton();
    });

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_selectAll = SetupSheetParts::button(QStringLiteral("Select All"), QStringLiteral("appPicker.selectAll"),
                                          13, this);
    m_selectAll->setShortcut(QKeySequence::SelectAll);
    m_selectAll->setEnabled(false);
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), this);
    m_spinner->hide();
    auto* status = SetupSheetParts::label(QStringLiteral("Loading apps…"), ColorRole::secondaryLabel, 11);
    status->setObjectName(QStringLiteral("appPicker.status"));
    m_status = status;
    m_cancel =
        SetupSheetParts::button(QStringLiteral("Cancel"), QStringLiteral("appPicker.cancel"), 13, this);
    m_save = SetupSheetParts::button(QStringLiteral("Save"), QStringLiteral("appPicker.save"), 13, this);
    m_save->setDefault(true);
    // Stays off until showApps turns it on, so Return cannot save while no app list has arrived.
    m_save->setEnabled(false);
    bottom->addWidget(m_selectAll);
    bottom->addWidget(m_spinner);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_save);
    column->addLayout(bottom);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { selectAllApps(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    QWidget::setTabOrder(m_table, m_selectAll);
    QWidget::setTabOrder(m_selectAll, m_cancel);
    QWidget::setTabOrder(m_cancel, m_save);

    // The context is captured by value because this function is copied and called after the picker
    // has closed. Being a public member, it can be replaced once the constructor has returned.
    activateReports = [context = m_context](const Account& a, const QStringList& ids, QWidget* presenter) {
        ReportActivationView::presentSheet(context, a, ids, presenter);
    };

    // Has to come before showApps, which takes the check states from this set. A tracked app that
    // the listing does not contain has no row, but its ID stays in the set, so a save neither
    // counts it as stopped nor removes it.
    for (const TrackedApp& app : m_context.store.apps(m_account.id)) m_checkedIDs.insert(app.id);
    if (m_ascApps) {
        showApps();
    } else {
        m_spinner->show();
        loadApps();
    }
}

AppPickerViewController::~AppPickerViewController() {
    m_cancelWork.cancel();
}

AppPickerViewController* AppPickerViewController::present(const AccountSetupContext& context,
                                                          const Account& account,
                                                          std::optional<QList<ASCApp>> ascApps, QWidget* from,
                                                          std::function<void()> onSaved) {
    auto* picker =
        new AppPickerViewController(context, account, std::move(ascApps), from ? from->window() : nullptr);
    // The closing dialog is deleted through the event loop rather than at once, which is why
    // commitSave can still emit saved() after accept().
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // With the picker as context object, the callback's connection ends together with the picker.
    if (onSaved) connect(picker, &AppPickerViewController::saved, picker, std::move(onSaved));
    SheetPresentation::open(*picker, from);
    return picker;
}

void AppPickerViewController::loadApps() {
    m_loading = true;
    // The client maker and the account are copied here on the main thread, so the worker's
    // function never reads members of a widget that may be going away.
    const auto make = m_context.clientMaker();
    const Account account = m_account;
    ErrorInsightsStore* cards = m_context.errorCards;
    // The answer still clears or records the account card when the picker is gone by then.
    QPointer<AppPickerViewController> self(this);
    // With a card store the call is tied to that store instead of to the picker. The handler can
    // then not take the picker for granted and tests self before it touches any member, after the
    // card work is done.
    qsw::runOnWorker<QList<ASCApp>>(
        cards ? static_cast<QObject*>(cards) : static_cast<QObject*>(this), m_cancelWork,
        [make, account] { return make(account)->apps(); },
        [self, cards](qsw::WorkerOutcome<QList<ASCApp>> outcome) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            if (outcome.value) {
                if (cards) cards->clear(Insight::Kind::errorAccountSetup, std::nullopt, now);
                if (!self) return;
                self->m_loading = false;
                self->m_ascApps = *outcome.value;
                self->showApps();
                return;
            }
            QString description;
            // The failure arrives as an exception pointer; rethrowing it is the way to get back to
            // a typed exception that can be described.
            try {
                std::rethrow_exception(outcome.error);
            } catch (const std::exception& error) {
                description = qsw::describe(error);
            }
            // Saving and notifying depend on the result of add, so both are skipped when it
            // returns false.
            if (cards && cards->add(Insight::Kind::errorAccountSetup, std::nullopt,
                                    QStringLiteral("Account apps couldn’t be loaded"),
                                    QStringLiteral("Check the network connection, then choose the account "
                                                   "under Choose Apps in the sidebar’s + menu again. ") +
                                        description,
                                    now)) {
                cards->save();
                cards->postInsightsDidChange();
            }
            if (!self) return;
            // m_ascApps stays empty after a failure. Save and Select All therefore remain
            // disabled, and closing the sheet is what is left to the user.
            self->m_loading = false;
            self->m_spinner->hide();
            self->m_status->setText(QStringLiteral("Couldn’t load apps: ") + description);
            // The cast relies on m_status having been made by SetupSheetParts::label in the
            // constructor. Putting a plain QLabel there would make it invalid.
            static_cast<RoleLabel*>(self->m_status)->setColor(ColorRoles::dynamic(ColorRole::systemRed));
        });
}

// Rebuilds all rows from m_ascApps and m_checkedIDs, both after loading and after Select All.
// Calling it again is fine: setItem deletes the item it replaces.
void AppPickerViewController::showApps() {
    m_spinner->hide();
    m_status->clear();
    m_save->setEnabled(true);
    // Placing and tinting items fires itemChanged just as a click does. The flag makes the handler
    // ignore these signals, so it must stay set until after tintBundleIDs.
    m_filling = true;
    const QList<ASCApp> apps = m_ascApps.value_or(QList<ASCApp>());
    m_table->setRowCount(int(apps.size()));
    for (int row = 0; row < apps.size(); ++row) {
        const ASCApp& app = apps.at(row);
        auto* check = new QTableWidgetItem;
        // User-checkable without being editable. The item needs an explicit check state as well,
        // since a box is drawn only once the state has been set.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(m_checkedIDs.contains(app.id) ? Qt::Checked : Qt::Unchecked);
        check->setData(Qt::AccessibleTextRole, QStringLiteral("Track ") + app.name);
        m_table->setItem(row, checkColumn, check);
        auto* name = new QTableWidgetItem(app.name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The app's icon where it is known (a tracked app's, or one fetched before).
        if (m_context.icons)
            if (const QImage icon = m_context.icons->icon(app.id); !icon.isNull())
                name->setIcon(QIcon(QPixmap::fromImage(icon)));
        m_table->setItem(row, nameColumn, name);
        // An app without a bundle ID gets an empty cell, so that each row has an item in this
        // column for the tint to find.
        auto* bundle = new QTableWidgetItem(app.bundleID.value_or(QString()));
        bundle->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->setItem(row, bundleColumn, bundle);
    }
    tintBundleIDs();
    m_filling = false;
    // Names whole where the sheet has the room; the bundle identifiers take the rest.
    m_table->resizeColumnToContents(nameColumn);
    const int room = m_table->viewport()->width() - m_table->columnWidth(checkColumn);
    // The name column takes its natural width, but at least 200 and at most three fifths of the
    // room. With a room of 530 the upper bound is 318, so a natural 400 becomes 318 and 150
    // becomes 200. With a room of 300 three fifths would be 180; the inner max lifts that to 200,
    // because std::clamp needs a lower bound that does not exceed the upper one.
    m_table->setColumnWidth(nameColumn,
                            std::clamp(m_table->columnWidth(nameColumn), 200, std::max(200, room * 3 / 5)));
    // Gives Space a check box to act on as soon as the table has the focus.
    if (!apps.isEmpty()) m_table->setCurrentCell(0, checkColumn);
    updateSelectAllButton();
}

// An item's foreground is a fixed colour that does not follow the palette, so it is set again here
// after each palette change. The itemChanged signals this causes are harmless outside m_filling
// too, because the handler skips columns other than the check column.
void AppPickerViewController::tintBundleIDs() {
    const QColor color = ColorRoles::color(ColorRole::secondaryLabel, this);
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (QTableWidgetItem* bundle = m_table->item(row, bundleColumn)) bundle->setForeground(color);
}

void AppPickerViewController::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tintBundleIDs();
}

// Looks at the app list rather than the table. The button is enabled while at least one listed app
// is unchecked, so it is off for an empty list and before the list has loaded.
void AppPickerViewController::updateSelectAllButton() {
    bool anyUnchecked = false;
    if (m_ascApps)
        for (const ASCApp& app : *m_ascApps) anyUnchecked = anyUnchecked || !m_checkedIDs.contains(app.id);
    m_selectAll->setEnabled(anyUnchecked);
}

// Goes through the table item, so that itemChanged updates m_checkedIDs and the Select All button
// as a click would. It does nothing before the list is loaded or for an ID that is not listed.
void AppPickerViewController::setChecked(const QString& appID, bool checked) {
    if (!m_ascApps) return;
    for (int row = 0; row < m_ascApps->size(); ++row)
        if (m_ascApps->at(row).id == appID)
            m_table->item(row, checkColumn)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Fills the set first and then redraws, since showApps reads the set and the signals it causes are
// ignored. IDs already in the set, listed or not, stay there.
void AppPickerViewController::selectAllApps() {
    if (!m_ascApps) return;
    for (const ASCApp& app : *m_ascApps) m_checkedIDs.insert(app.id);
    showApps();
}

// Does nothing without a list, while reports are being checked, or while the question is already
// open, so pressing Save repeatedly cannot stack alerts.
void AppPickerViewController::save() {
    if (!m_ascApps || m_checking || m_stopAlert) return;
    // Counts tracked apps that are no longer checked. With A, B and C tracked and A and D checked
    // the count is 2, for B and C; D is new and plays no part here.
    int stopping = 0;
    for (const TrackedApp& app : m_context.store.apps(m_account.id))
        if (!m_checkedIDs.contains(app.id)) ++stopping;
    if (stopping == 0) return saveConfirmed();
    // Their files go with them, and history older than what App Store Connect still keeps cannot be
    // downloaded again: ask, as removing an app from the sidebar does.
    qsw::Alert alert =
        qsw::Alert::confirmation(qsw::Alert::Icon::warning,
                                 stopping == 1 ? QStringLiteral("Stop tracking 1 app?")
                                               : QStringLiteral("Stop tracking %1 apps?").arg(stopping),
                                 QStringLiteral("Their downloaded data is deleted from this computer."),
                                 QStringLiteral("Stop Tracking"), qsw::Alert::Button::Role::destructive);
    alert.objectName = QStringLiteral("appPicker.stopTracking");
    m_stopAlert = qsw::showAlert(alert, this, this, [this](int button) {
        // Reset before anything else so that save() is not blocked by an alert that has been
        // answered but not yet destroyed.
        m_stopAlert = nullptr;
        if (button == 0) saveConfirmed();
    });
}

// Reached straight from save() when nothing is dropped, or from the alert's first button. The
// guards are repeated because time passes while the alert is open.
void AppPickerViewController::saveConfirmed() {
    if (!m_ascApps || m_checking) return;
    QSet<QString> existing;
    for (const TrackedApp& app : m_context.store.apps(m_account.id)) existing.insert(app.id);
    QList<ASCApp> newApps;
    for (const ASCApp& app : *m_ascApps)
        if (m_checkedIDs.contains(app.id) && !existing.contains(app.id)) newApps.append(app);
    // Removing apps or keeping the same ones needs no report check, so such a save is committed at
    // once even with this kind of key.
    if (m_account.mainKeyIsAnalyticsOnly() && !newApps.isEmpty()) {
        m_save->setEnabled(false);
        m_spinner->show();
        checkReportActivation(newApps);
        return;
    }
    commitSave();
}

// Asks on a worker which of the new apps have no reports and then either commits or shows the
// question. Each check carries its own generation: if check 1 is running and cancel() raises the
// counter to 2, the answer for 1 is dropped and nothing is saved.
void AppPickerViewController::checkReportActivation(const QList<ASCApp>& newApps) {
    m_checking = true;
    const int generation = ++m_checkGeneration;
    const auto make = m_context.clientMaker();
    const Account account = m_account;
    QStringList ids;
    for (const ASCApp& app : newApps) ids.append(app.id);
    qsw::runOnWorker<QStringList>(
        this, m_cancelWork, [make, account, ids] { return make(account)->reportRequests(ids); },
        [this, generation, newApps](qsw::WorkerOutcome<QStringList> outcome) {
            if (generation != m_checkGeneration) return;
            m_checking = false;
            m_spinner->hide();
            m_save->setEnabled(true);
            // A failed check yields an empty list here and is treated like one that found nothing:
            // the save goes ahead without the question.
            const QStringList off = outcome.value.value_or(QStringList());
            if (off.isEmpty() || !isVisible()) return commitSave();
            askToActivate(newApps, off);
        });
}

void AppPickerViewController::askToActivate(const QList<ASCApp>& newApps, const QStringList& off) {
    AppLog::log(
        QStringLiteral("Apps: %1 of %2 new app(s) for %3 have analytics off, which needs an Admin key")
            .arg(off.size())
            .arg(newApps.size())
            .arg(AppLog::reference(QStringLiteral("acct"), KeychainStore::mainKeyAccount(m_account.id))),
        __FILE__, __LINE__, "checkReportActivation(for:)");
    // Names follow the order of newApps, not that of the answer. For a single app names.value(0)
    // is used, which gives an empty string rather than an out-of-range access if no ID matched.
    QStringList names;
    for (const ASCApp& app : newApps)
        if (off.contains(app.id)) names.append(app.name);
    const QString message = off.size() == 1
                                ? QStringLiteral("Reports aren’t active for ") + names.value(0)
                                : QStringLiteral("Reports aren’t active for %1 apps").arg(off.size());
    qsw::Alert alert = qsw::Alert::notice(
        qsw::Alert::Icon::warning, message,
        QStringLiteral("Apple isn’t making analytics reports for ") + joinedList(names) +
            QStringLiteral(" yet, and only a key with the Admin role can ask it to. You can "
                           "activate them now or later."),
        message);
    alert.buttons = {{QStringLiteral("Add and Activate…"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Add Without Activating"), qsw::Alert::Button::Role::action},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    // Both values are indexes into the button list above, as are the numbers tested in the
    // handler. Reordering the buttons means changing all of them together.
    alert.defaultButton = 0;
    alert.escapeButton = 2;
    // Index 2, Cancel, matches neither branch, so the sheet stays open with its choice intact.
    m_alert = qsw::showAlert(alert, this, this, [this, off](int button) {
        if (button == 0) {
            // Everything needed later is copied before commitSave, which closes the picker and
            // leads to its deletion. Opening is put off through mainAsync because presentSheet
            // refuses to open while a visible dialog still belongs to the presenter's window. The
            // presenter is a QPointer as it may vanish in between.
            QPointer<QWidget> presenter(parentWidget());
            const Account account = m_account;
            const auto open = activateReports;
            commitSave();
            qsw::mainAsync(nullptr, [presenter, account, off, open] {
                if (presenter && open) open(account, off, presenter);
            });
        } else if (button == 1) {
            commitSave();
        }
    });
}

// Applies the choice in a fixed order: add new apps, refresh their icons, tell the agent, remove
// dropped apps, close, and announce.
void AppPickerViewController::commitSave() {
    if (!m_ascApps) return;
    DataStore& store = m_context.store;
    // A snapshot from before the additions. The removal loop below walks this copy, so it can
    // change the store while iterating and does not meet the apps just added.
    const QList<TrackedApp> existing = store.apps(m_account.id);
    QList<TrackedApp> added;
    for (const ASCApp& app : *m_ascApps) {
        if (!m_checkedIDs.contains(app.id)) continue;
        if (std::any_of(existing.begin(), existing.end(),
                        [&](const TrackedApp& t) { return t.id == app.id; }))
            continue;
        TrackedApp tracked;
        tracked.id = app.id;
        tracked.accountID = m_account.id;
        tracked.name = app.name;
        tracked.bundleID = app.bundleID;
        tracked.currency = QStringLiteral("USD");
        // An app tracked under another account stays there: it is neither added nor counted.
        if (store.addApp(tracked)) added.append(tracked);
    }
    m_context.refreshIcons(added);
    QStringList addedIDs;
    for (const TrackedApp& app : added) addedIDs.append(app.id);
    m_context.tellAgentAppsAdded(addedIDs);
    // One event covers all additions with their count, whereas removals below send one event per
    // app. Adding three and removing two sends three events.
    if (!added.isEmpty())
        m_context.send(QStringLiteral("App.added"), {{QStringLiteral("count"), QString::number(added.size())},
                                                     {QStringLiteral("via"), QStringLiteral("picker")}});
    for (const TrackedApp& app : existing) {
        if (m_checkedIDs.contains(app.id)) continue;
        store.removeApp(app.id);
        m_context.send(QStringLiteral("App.removed"), {{QStringLiteral("via"), QStringLiteral("picker")}});
    }
    accept();
    Q_EMIT saved();
}

// Calls QDialog::reject by its qualified name, because this class's own reject() leads back here
// and would recurse without end.
void AppPickerViewController::cancel() {
    m_context.send(QStringLiteral("App.pickerCancelled"));
    // Invalidates a report check that is still running, so its answer cannot commit a save the
    // user has given up.
    ++m_checkGeneration;
    m_checking = false;
    QDialog::reject();
}

// Qt calls this for Escape and for the window's close button, so these also send the event and
// drop a running check.
void AppPickerViewController::reject() {
    cancel();
}

}  // namespace orv
