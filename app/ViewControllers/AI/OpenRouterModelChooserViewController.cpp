/*
 * Lists models under headings, narrows the list as the user types and reports one answer, a chosen
 * model or a cancel. A change of the search text rebuilds m_rows and the list widget together, so
 * row i of the widget is entry i of m_rows; the selection, the arrow keys and the button translate
 * between the two by that index. Return, a double click and "Use Model" lead to choose(), while
 * Escape, "Cancel" and hiding lead to cancel(). Both share m_answered, so the first of them to
 * answer is the one that emits.
 */
#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Views/AI/OpenRouterModelCell.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

using Content = OpenRouterModelChooserContent;

// The connections and the first reloadRows() come last, because reloadRows() uses the search
// field, the count, the list and the use button. `models` is taken by value and moved into
// m_models, which stays unchanged; searching filters it afresh each time.
OpenRouterModelChooserViewController::OpenRouterModelChooserViewController(QList<AIModelChoice> models,
                                                                           const QString& selectedID,
                                                                           const QStringList& recentIDs,
                                                                           QWidget* parent)
    : QWidget(parent, Qt::Popup),
      m_models(std::move(models)),
      m_selectedID(selectedID),
      m_recentIDs(recentIDs),
      m_search(new QLineEdit(this)),
      m_count(qsw::plainLabel({}, this)),
      m_list(new QListWidget(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_use(new QPushButton(QStringLiteral("Use Model"), this)) {
    setObjectName(QStringLiteral("openRouterModelChooser"));
    setAccessibleName(QStringLiteral("OpenRouter models"));
    // close() hides the widget first and deletes it later through the event loop, so hideEvent()
    // can still emit `cancelled` from a live object.
    setAttribute(Qt::WA_DeleteOnClose);
    // It pops up out of its window and takes that window's palette (onboarding keeps the light one).
    setAttribute(Qt::WA_WindowPropagation);
    setFixedSize(width, height);

    m_search->setPlaceholderText(QStringLiteral("Search models"));
    m_search->setAccessibleName(QStringLiteral("Search models"));
    m_search->setClearButtonEnabled(true);
    // The filter sees key presses before the line edit handles them, which is how the arrows,
    // Return and Escape can be taken from it while it has the focus.
    m_search->installEventFilter(this);
    m_count->setFont(uiFont(11));
    m_count->setObjectName(QStringLiteral("openRouterModelChooser.count"));
    m_count->setTextFormat(Qt::PlainText);
    // The count keeps its natural width and the search field, which has the stretch, takes the
    // rest of the row.
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_list->setAccessibleName(QStringLiteral("Models"));
    m_list->setObjectName(QStringLiteral("openRouterModelChooser.list"));
    // The view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted in time.
    m_list->setItemDelegate(new OpenRouterModelCell(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->installEventFilter(this);
    m_cancel->setAccessibleName(m_cancel->text());
    m_cancel->setAutoDefault(false);
    m_use->setAccessibleName(m_use->text());
    m_use->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_count, 0, Qt::AlignVCenter);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_use);
    layout->addLayout(buttons);
    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_cancel);
    setTabOrder(m_cancel, m_use);

    applyColors();
    connect(m_search, &QLineEdit::textChanged, this, [this] { reloadRows(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { updateChooseButton(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    connect(m_use, &QPushButton::clicked, this, [this] { choose(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    reloadRows();
}

// Each entry of m_rows, heading or model, adds exactly one item in the same order.
// selectedModel(), revealSelection() and modelRowFrom() use a list row as an index into m_rows, so
// skipping or adding an item here would make them pick the wrong model.
void OpenRouterModelChooserViewController::reloadRows() {
    const QString text = m_search->text();
    m_rows = Content::rows(m_models, text, m_selectedID, m_recentIDs);
    // clear() and setCurrentRow() would otherwise emit itemSelectionChanged while the list and the
    // new m_rows still disagree. With the list's signals blocked, updateChooseButton() has to be
    // called by hand at the end.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const Content::Row& row : std::as_const(m_rows)) {
        // Constructing the item with the list appends it and gives it to the list, so clear()
        // deletes it on the next reload.
        auto* item = new QListWidgetItem(m_list);
        if (const auto* heading = std::get_if<Content::Heading>(&row)) {
            item->setText(heading->text);
            item->setData(OpenRouterModelCell::HeadingRole, true);
            // Not selectable, and not enabled so that the arrow keys pass over it.
            item->setFlags(Qt::NoItemFlags);
            continue;
        }
        const AIModelChoice& model = std::get<AIModelChoice>(row);
        const bool inUse = model.id == m_selectedID;
        item->setText(model.menuTitle());
        item->setData(OpenRouterModelCell::IDRole, model.id);
        item->setData(OpenRouterModelCell::InUseRole, inUse);
        item->setToolTip(qsw::plainToolTip(model.id));
        item->setData(Qt::AccessibleDescriptionRole,
                      inUse ? QStringLiteral("Selected, ") + model.id : model.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    m_count->setText(Content::countText(text, m_rows, m_models.size()));
    // The index counts headings too, so it serves as the list row unchanged. Without one nothing
    // is selected and "Use Model" is disabled.
    if (const std::optional<qsizetype> selection = Content::initialSelection(m_rows, m_selectedID)) {
        m_list->setCurrentRow(int(*selection), QItemSelectionModel::ClearAndSelect);
        revealSelection();
    } else {
        m_list->clearSelection();
    }
    updateChooseButton();
}

void OpenRouterModelChooserViewController::revealSelection() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    // The heading of the selected model's group shows too when the model opens it.
    const int row = m_list->row(selected.first());
    // The heading is scrolled to first and the model last, so the model wins if both do not fit.
    // With a heading at row 0 and the selected model at row 1, row 0 comes into view, then row 1.
    if (row > 0 && !Content::model(m_rows, row - 1)) m_list->scrollToItem(m_list->item(row - 1));
    m_list->scrollToItem(selected.first());
}

void OpenRouterModelChooserViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the first show the list had no size to scroll in.
    revealSelection();
}

std::optional<AIModelChoice> OpenRouterModelChooserViewController::selectedModel() const {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return Content::model(m_rows, m_list->row(selected.first()));
}

void OpenRouterModelChooserViewController::updateChooseButton() {
    m_use->setEnabled(selectedModel().has_value());
}

QStringList OpenRouterModelChooserViewController::visibleIDs() const {
    QStringList ids;
    for (const Content::Row& row : m_rows)
        if (const auto* model = std::get_if<AIModelChoice>(&row)) ids << model->id;
    return ids;
}

// m_answered is set before the signal, because a slot may close the popup from within it. The
// hideEvent() that follows then calls cancel(), which finds the flag set and stays silent.
void OpenRouterModelChooserViewController::choose() {
    const std::optional<AIModelChoice> model = selectedModel();
    if (m_answered || !model) return;
    m_answered = true;
    Q_EMIT chosen(*model);
}

void OpenRouterModelChooserViewController::cancel() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT cancelled();
}

void OpenRouterModelChooserViewController::popUp(QWidget* anchor) {
    // The point just below the anchor's lower left corner, in screen coordinates: an anchor 30
    // pixels high at (200, 100) puts the popup at (200, 130). Without an anchor the position is
    // left as it is.
    if (anchor) move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    m_search->setFocus(Qt::PopupFocusReason);
}

// With the rows heading, A, B, heading, C, a step of 1 from row 2 passes the heading at 3 and
// returns 4; from row 4 it runs off the end and returns 4. A `row` of -1, when the list has no
// current row, starts a downward search at row 0.
int OpenRouterModelChooserViewController::modelRowFrom(int row, int step) const {
    for (int next = row + step; next >= 0 && next < int(m_rows.size()); next += step)
        if (Content::model(m_rows, next)) return next;
    return row;
}

// Returning true swallows the key, returning false lets the watched widget handle it as usual.
// Only key presses are of interest; other events go to the base class.
bool OpenRouterModelChooserViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_search) {
        switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
                // The first arrow only moves the focus; the selection stays where it is.
                if (m_list->selectedItems().isEmpty()) return false;
                m_list->setFocus(Qt::TabFocusReason);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                choose();
                return true;
            case Qt::Key_Escape:
                cancel();
                return true;
            default:
                return false;
        }
    }
    if (watched == m_list && key->modifiers() == Qt::NoModifier &&
        (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        // The headings are passed over; at either end the selection stays.
        const int from = m_list->currentRow();
        const int to = modelRowFrom(from, key->key() == Qt::Key_Down ? 1 : -1);
        if (to != from) {
            m_list->setCurrentRow(to, QItemSelectionModel::ClearAndSelect);
            revealSelection();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Keys that the focused child leaves unhandled arrive here, such as Return and Escape pressed in
// the list.
void OpenRouterModelChooserViewController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OpenRouterModelChooserViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A popup closed by a click elsewhere was cancelled.
    cancel();
}

// Called from changeEvent(), so it sets the palette of the label and not of this widget; changing
// its own palette there would send another PaletteChange.
void OpenRouterModelChooserViewController::applyColors() {
    QPalette countPalette = m_count->palette();
    countPalette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
    m_count->setPalette(countPalette);
}

void OpenRouterModelChooserViewController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void OpenRouterModelChooserViewController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorRoles::color(ColorRole::windowBackground, this));
    painter.setPen(ColorRoles::hairlineColor(ColorRoles::appearanceOf(this)));
    // The half-pixel inset centres the one-pixel pen on the outermost pixels. At 520 by 420 the
    // frame runs from 0.5 to 519.5 and from 0.5 to 419.5; without the inset half of the line would
    // fall outside.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace orv
