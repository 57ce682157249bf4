/*
 * Lets the user view, add, delete and relabel one app's events in a modal-style dialog. The
 * working copy is m_events, kept sorted by ascending day; the table lists it in reverse, and the
 * label fields carry their index into it. A change to the list's order or length therefore sorts
 * if needed, rebuilds the table and then saves, while a label edit changes the entry in place and
 * just saves. Only events of manual origin can be edited or deleted; one imported from the version
 * history must first be turned into a manual one. The event filter routes Return, F2 and Tab
 * between the list, its fields and the input row.
 */
#include "app/ViewControllers/Dashboard/EventsEditorViewController.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Catalog/AppStorePlatform.h"
#include "Services/Storage/DataStore.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/EventColors.h"
#include "app/Views/Common/SheetPresentation.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Name of the dynamic property holding a list field's index into m_events. The label field of the
// input row never gets it, so the event filter also uses its presence to tell the two kinds of
// field apart.
constexpr const char* positionProperty = "eventPosition";

// Moves both ends inward past blanks: for a tab, a space, "v2" and a space, first ends at 2 and
// last at 4, leaving "v2". Text of blanks alone gives an empty string, which the callers treat as
// no label. Other whitespace is kept.
QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.mid(first, last - first);
}

// Size is in logical pixels: 9 at ratio 2 allocates 18 by 18 device pixels. The ratio is set
// before painting, so the ellipse is still drawn in 9 by 9 coordinates and fills the pixmap.
QPixmap circle(const QColor& color, int size, qreal ratio) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return pixmap;
}

// Goes through the day count from January 1, 1970, the same base addEvent uses to turn the
// picker's date back into a day string; the two must stay in step.
QDate dateOfDay(const QString& day) {
    return QDate(1970, 1, 1).addDays(DayMath::dayNumber(day));
}

}  // namespace

// Works on copies of the app and its events, but keeps the store by reference, so the store must
// outlive the dialog. Both icons and analytics may be null. An initial date presets the picker and
// also makes showEvent put the focus in the label field.
EventsEditorViewController::EventsEditorViewController(DataStore& store, const TrackedApp& app,
                                                       const std::optional<QString>& initialDate,
                                                       AppIconService* icons, Analytics* analytics,
                                                       QWidget* parent)
    : QDialog(parent),
      m_store(store),
      m_app(app),
      m_events(app.events),
      m_initialDate(initialDate),
      m_analytics(analytics) {
    setObjectName(QStringLiteral("eventsEditor"));
    setWindowTitle(QStringLiteral("Events"));
    setFixedSize(520, 400);
    sortEvents();

    // Header: the app's icon and "Events for <name>".
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("eventsHeaderAppIcon"));
    icon->setFixedSize(32, 32);
    icon->setScaledContents(true);
    QImage image = icons ? icons->icon(app.id) : QImage();
    // A missing icon service and a service that returns no image both end here with a null image,
    // and the tinted symbol stands in.
    if (image.isNull())
        SymbolIcons::setTintedPixmap(*icon, QStringLiteral("app"), 32, ColorRole::secondaryLabel);
    else
        icon->setPixmap(
            QPixmap::fromImage(image).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_title = new ElidedLabel(QStringLiteral("Events for ") + app.name, ColorRoles::dynamic(ColorRole::label),
                              this);
    m_title->setFont(uiFont(14, QFont::DemiBold));
    m_title->setToolTip(qsw::plainToolTip(app.name));
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 1, Qt::AlignVCenter);

    // The list.
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("eventsTable"));
    m_table->setAccessibleName(QStringLiteral("Events"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Label")});
    // Room for the widest day ("Sep 30, 2026") with the cell's padding, at any font size.
    m_table->setColumnWidth(
        0, std::max(90,
                    QFontMetrics(uiFont(12)).horizontalAdvance(mediumDayLabel(QStringLiteral("2026-09-30"))) +
                        16));
    m_table->setColumnWidth(1, 120);
    m_table->setColumnWidth(2, 260);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control, not cell by cell through every row; arrows move in the list,
    // and Return or F2 edits the label of a row of the user's (its field is no Tab stop of its own).
    m_table->setTabKeyNavigation(false);
    m_table->installEventFilter(this);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setFixedHeight(220);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &EventsEditorViewController::updateDeleteButton);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // Below the last row rowAt gives -1, for which contextMenu returns an empty menu, and
        // nothing pops up.
        const int row = m_table->rowAt(point.y());
        QMenu* menu = contextMenu(row);
        if (!menu->isEmpty()) menu->exec(m_table->viewport()->mapToGlobal(point));
        // The menu is a child of the dialog, so without this one more would pile up with each
        // right-click until the dialog goes.
        menu->deleteLater();
    });

    // The input row.
    m_datePicker = new QDateEdit(this);
    m_datePicker->setObjectName(QStringLiteral("eventsDatePicker"));
    m_datePicker->setAccessibleName(QStringLiteral("Date"));
    m_datePicker->setTimeSpec(Qt::UTC);
    // Days read as everywhere else in the application ("Dec 9, 2026"), in English whatever the locale.
    m_datePicker->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_datePicker->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
    m_datePicker->setCalendarPopup(true);
    m_datePicker->setMinimumWidth(140);
    m_datePicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without a preset the picker starts on the current UTC day, which can differ from the local
    // one: at 23:00 five hours behind UTC it already shows tomorrow.
    m_datePicker->setDate(initialDate ? dateOfDay(*initialDate) : QDateTime::currentDateTimeUtc().date());

    m_typePopup = new QComboBox(this);
    m_typePopup->setObjectName(QStringLiteral("eventsTypePopup"));
    m_typePopup->setAccessibleName(QStringLiteral("Type"));
    m_typePopup->setIconSize(QSize(9, 9));
    m_typePopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // The entries must follow the order of allTypes(), because addEvent uses the popup's index to
    // look the type up in that same list.
    for (EventType type : AppEvent::allTypes())
        m_typePopup->addItem(QIcon(circle(eventTypeColor(type, appearance), 9, 2)),
                             AppEvent::displayName(type));

    m_labelField = new QLineEdit(this);
    m_labelField->setObjectName(QStringLiteral("eventsLabelField"));
    m_labelField->setAccessibleName(QStringLiteral("Label"));
    m_labelField->setPlaceholderText(QStringLiteral("Label, e.g. “v2.1 released”"));
    m_labelField->installEventFilter(this);

    m_addButton = new QPushButton(QStringLiteral("Add Event"), this);
    // Push buttons in a dialog are auto-default and would take over as default while focused;
    // switching that off leaves the role with Done.
    m_addButton->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, &EventsEditorViewController::addEvent);
    auto* input = new QHBoxLayout;
    input->setSpacing(8);
    input->addWidget(m_datePicker);
    input->addWidget(m_typePopup);
    input->addWidget(m_labelField, 1);
    input->addWidget(m_addButton);

    // The bottom row.
    m_deleteButton =
        new QPushButton(SymbolIcons::tintedIcon(QStringLiteral("trash"), 14, ColorRole::label, this),
                        QStringLiteral("Delete Event"), this);
    m_deleteButton->setToolTip(QStringLiteral("Delete the selected event"));
    m_deleteButton->setAutoDefault(false);
    m_deleteButton->setEnabled(false);
    connect(m_deleteButton, &QPushButton::clicked, this, &EventsEditorViewController::deleteEvent);
    m_doneButton = new QPushButton(QStringLiteral("Done"), this);
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_deleteButton);
    bottom->addStretch(1);
    bottom->addWidget(m_doneButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(12);
    column->addWidget(m_table);
    column->addSpacing(10);
    column->addLayout(input);
    column->addSpacing(14);
    column->addLayout(bottom);
    column->addStretch(1);

    // Must come after the buttons are made, since the rebuild ends by setting the delete button's
    // state.
    reloadTable();
}

// The dialog deletes itself when closed, by Done or Escape as well, so the returned pointer must
// not be used after that.
EventsEditorViewController* EventsEditorViewController::present(DataStore& store, const TrackedApp& app,
                                                                const std::optional<QString>& initialDate,
                                                                AppIconService* icons, Analytics* analytics,
                                                                QWidget* from) {
    auto* sheet = new EventsEditorViewController(store, app, initialDate, icons, analytics,
                                                 from ? from->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SheetPresentation::open(*sheet, from);
    return sheet;
}

// With a preset day the label is what remains to be entered, so typing can start there at once.
void EventsEditorViewController::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_initialDate) m_labelField->setFocus(Qt::OtherFocusReason);
}

// Days in "yyyy-MM-dd" form sort by date when compared as text. The sort is stable, so an event
// appended before the call ends up last among those of its day: A and B on one day plus a new C
// give A, B, C, and the table shows C above B and A.
void EventsEditorViewController::sortEvents() {
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const AppEvent& a, const AppEvent& b) { return a.date < b.date; });
}

// Builds all cells anew from m_events. It must run after anything that moves, adds or removes an
// entry, because the fields hold indexes that would otherwise point at the wrong event.
void EventsEditorViewController::reloadTable() {
    // Tearing down the old cells can take the focus from a field and make it report a finished
    // edit. Its index belongs to the previous order by then, so such reports are dropped while
    // this flag is set.
    m_reloading = true;
    const int count = int(m_events.size());
    m_table->clearContents();
    m_table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const int position = positionOfRow(row);
        const AppEvent& event = m_events[position];
        const bool imported = event.origin == EventOrigin::versionHistory;
        const ColorRole textRole = imported ? ColorRole::secondaryLabel : ColorRole::label;

        auto* date = new QTableWidgetItem(mediumDayLabel(event.date));
        date->setFont(uiFont(12));
        date->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->setItem(row, 0, date);

        auto* typeCell = new QWidget;
        auto* typeRow = new QHBoxLayout(typeCell);
        typeRow->setContentsMargins(4, 0, 4, 0);
        typeRow->setSpacing(6);
        auto* dot = new QLabel(typeCell);
        dot->setPixmap(
            circle(eventTypeColor(event.type, ColorRoles::appearanceOf(this)), 9, devicePixelRatioF()));
        typeRow->addWidget(dot);
        auto* typeLabel = new ToneLabel(AppEvent::displayName(event.type), textRole, typeCell);
        typeLabel->setFont(uiFont(12));
        typeRow->addWidget(typeLabel);
        if (imported) {
            auto* badge = new TintedView(
                [](Appearance a) {
                    return ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::quaternaryLabel, a),
                                                       0.38);
                },
                std::nullopt, 4, typeCell);
            badge->setObjectName(QStringLiteral("autoBadge"));
            badge->setToolTip(QStringLiteral("Added from your App Store release history"));
            auto* badgeLayout = new QHBoxLayout(badge);
            badgeLayout->setContentsMargins(5, 1, 5, 1);
            auto* word = new ToneLabel(QStringLiteral("Auto"), ColorRole::secondaryLabel, badge);
            word->setFont(uiFont(10));
            badgeLayout->addWidget(word);
            typeRow->addWidget(badge);
        }
        typeRow->addStretch(1);
        m_table->setCellWidget(row, 1, typeCell);

        auto* labelCell = new QWidget;
        auto* labelRow = new QHBoxLayout(labelCell);
        labelRow->setContentsMargins(2, 0, 2, 0);
        labelRow->setSpacing(5);
        // The platform symbol appears for version events that name a platform; other rows start
        // directly with the label.
        if (event.type == EventType::version && event.platform) {
            const AppStorePlatform::Presentation platform = AppStorePlatform::presentation(*event.platform);
            auto* symbol = new QLabel(labelCell);
            symbol->setObjectName(QStringLiteral("platformSymbol"));
            SymbolIcons::setTintedPixmap(*symbol, platform.symbolName, 14, textRole);
            symbol->setToolTip(platform.displayName);
            symbol->setAccessibleName(platform.displayName);
            labelRow->addWidget(symbol);
        }
        auto* field = new QLineEdit(event.label, labelCell);
        field->setFrame(false);
        field->setFont(uiFont(12));
        field->setReadOnly(imported);
        // NoFocus does double duty: it keeps the mouse from entering an imported label, and the
        // event filter reads it to decide whether Return may start editing the row.
        field->setFocusPolicy(imported ? Qt::NoFocus : Qt::ClickFocus);
        field->setAccessibleName(QStringLiteral("Label"));
        field->setProperty(positionProperty, position);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        if (imported) {
            QPalette palette = field->palette();
            palette.setColor(QPalette::Text, ColorRoles::color(ColorRole::secondaryLabel, this));
            field->setPalette(palette);
        }
        field->installEventFilter(this);
        // Covers edits that end by losing the focus, such as a click elsewhere; Return and Tab are
        // taken by the event filter before the field sees them.
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (!m_reloading) labelEdited(field);
        });
        labelRow->addWidget(field, 1);
        m_table->setCellWidget(row, 2, labelCell);
    }
    m_reloading = false;
    // The rebuild can drop the selection, so the button is set again from what is selected now.
    updateDeleteButton();
}

// Null when the row has no label cell, as for the -1 of a table without a current row. The label
// cell holds a single line edit, so the search by type is unambiguous.
QLineEdit* EventsEditorViewController::labelFieldOfRow(int row) const {
    QWidget* cell = m_table->cellWidget(row, 2);
    return cell ? cell->findChild<QLineEdit*>() : nullptr;
}

// Every method that changes m_events calls this right away, which is why closing the dialog has
// nothing left to write. The store receives a copy of the app with its events replaced.
void EventsEditorViewController::save() {
    TrackedApp copy = m_app;
    copy.events = m_events;
    m_store.updateApp(copy);
}

// Sends the event's type and whether it was added or deleted; the label and the day are not
// included. Does nothing without analytics.
void EventsEditorViewController::sendSignal(bool added, EventType type) {
    if (!m_analytics) return;
    m_analytics->send(added ? Analytics::Signal::timelineEventAdded : Analytics::Signal::timelineEventDeleted,
                      {{QStringLiteral("type"), AppEvent::rawValue(type)}});
}

// Reached from the button and from Return in the label field. A blank label leaves everything as
// it is. Afterwards just the label is cleared, so several events of one day and type can be
// entered in a row.
void EventsEditorViewController::addEvent() {
    const QString label = trimmedSpacesAndTabs(m_labelField->text());
    if (label.isEmpty()) return;
    const int index = m_typePopup->currentIndex();
    const QList<EventType>& types = AppEvent::allTypes();
    AppEvent event;
    event.type = index >= 0 && index < types.size() ? types[index] : EventType::other;
    // Days since January 1, 1970 become the stored day string: September 30, 2026 is day 20726.
    event.date = DayMath::dayString(QDate(1970, 1, 1).daysTo(m_datePicker->date()));
    event.label = label;
    // Manual origin is what lets the user edit and delete the event later.
    event.origin = EventOrigin::manual;
    m_events.append(event);
    sortEvents();
    m_labelField->clear();
    reloadTable();
    save();
    sendSignal(true, event.type);
}

void EventsEditorViewController::deleteEvent() {
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const int position = positionOfRow(rows.first().row());
    if (position < 0 || position >= m_events.size()) return;
    // The button is already disabled for imported rows; this check holds the rule for any other
    // way in.
    if (m_events[position].origin != EventOrigin::manual) {
        QApplication::beep();
        return;
    }
    // Read before the removal, because the signal sent at the end still needs it.
    const EventType type = m_events[position].type;
    m_events.removeAt(position);
    reloadTable();
    save();
    sendSignal(false, type);
}

// Commits a list field's text to its event. One edit may arrive twice, first from the event filter
// and again when the field loses the focus. The day never changes here, so neither a sort nor a
// rebuild is needed and the indexes stay valid.
void EventsEditorViewController::labelEdited(QLineEdit* field) {
    bool ok = false;
    const int position = field->property(positionProperty).toInt(&ok);
    if (!ok || position < 0 || position >= m_events.size()) return;
    // A reference into m_events, so assigning the label below changes the list that save() writes.
    AppEvent& event = m_events[position];
    if (event.origin != EventOrigin::manual) {
        field->setText(event.label);
        QApplication::beep();
        return;
    }
    const QString label = trimmedSpacesAndTabs(field->text());
    // A label cannot be emptied: the field goes back to the stored text.
    if (label.isEmpty()) {
        field->setText(event.label);
        return;
    }
    // Ends the second report of the same edit, and a visit without changes, before anything is
    // saved.
    if (label == event.label) return;
    event.label = label;
    save();
}

// Turns an imported event into one the user can edit, then selects its row and opens the label for
// typing. Positions that are out of range or hold a manual event are ignored.
void EventsEditorViewController::changeToManualEvent(int position) {
    if (position < 0 || position >= m_events.size()) return;
    if (m_events[position].origin != EventOrigin::versionHistory) return;
    AppEvent copy = m_events.takeAt(position);
    copy.origin = EventOrigin::manual;
    m_events.append(copy);
    sortEvents();
    reloadTable();
    save();
    // Sorting may have moved the event, so it is looked up again by value.
    const qsizetype found = m_events.indexOf(copy);
    if (found < 0) return;
    // Rows run opposite to m_events: with three events, index 0 is the oldest and sits in row 2.
    const int row = int(m_events.size()) - 1 - int(found);
    m_table->selectRow(row);
    // Column 0 is the one column filled with an item; the other two hold cell widgets.
    m_table->scrollToItem(m_table->item(row, 0));
    if (QLineEdit* field = labelFieldOfRow(row)) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

// Always returns a menu, which the caller has to dispose of. It stays empty unless the row shows
// an imported event, and an empty menu means there is nothing to offer.
QMenu* EventsEditorViewController::contextMenu(int row) {
    auto* menu = new QMenu(this);
    if (row < 0 || row >= m_table->rowCount()) return menu;
    const int position = positionOfRow(row);
    if (position < 0 || position >= m_events.size()) return menu;
    if (m_events[position].origin != EventOrigin::versionHistory) return menu;
    QAction* action = menu->addAction(QStringLiteral("Change to Manual Event"));
    connect(action, &QAction::triggered, this, [this, position] { changeToManualEvent(position); });
    return menu;
}

// Applies the same condition as deleteEvent, so the button is enabled exactly when a click would
// delete. Selection is limited to one row, so the first is the whole selection.
void EventsEditorViewController::updateDeleteButton() {
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    bool enabled = false;
    if (!rows.isEmpty()) {
        const int position = positionOfRow(rows.first().row());
        enabled =
            position >= 0 && position < m_events.size() && m_events[position].origin == EventOrigin::manual;
    }
    m_deleteButton->setEnabled(enabled);
}

// Watches the table, the input row's label field and the list's label fields. Returning true keeps
// a key from its widget and from the dialog, where Return would press Done and close it.
bool EventsEditorViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries the keypad modifier, which must not count as a
        // modifier here.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (watched == m_table && plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F2)) {
            // An imported row has no field to edit: Return goes on to the sheet's default button.
            QLineEdit* field = labelFieldOfRow(m_table->currentRow());
            if (field && field->focusPolicy() != Qt::NoFocus) {
                field->setFocus(Qt::OtherFocusReason);
                field->selectAll();
                return true;
            }
        }
        if (auto* field = qobject_cast<QLineEdit*>(watched);
            field && field->property(positionProperty).isValid() &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Leaving the field is leaving the list: Tab goes on to the control after it.
            labelEdited(field);
            // List fields take the focus by click alone, so the table serves as the starting
            // point. Tab then moves on from it, while Backtab, or Tab with Shift, stops on the
            // table.
            m_table->setFocus(Qt::BacktabFocusReason);
            if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier))
                focusNextPrevChild(true);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_labelField) {
                addEvent();
                return true;
            }
            if (auto* field = qobject_cast<QLineEdit*>(watched);
                field && field->property(positionProperty).isValid()) {
                // Commits the label and returns to the list, so the arrow keys work again at once.
                labelEdited(field);
                m_table->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EventsEditorViewController::keyPressEvent(QKeyEvent* event) {
    // No Cancel: Escape closes as Done does (everything is saved already).
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace orv
