/*
 * Filters a list of models by the typed text and reports either the picked model or a cancel. The
 * constructor sorts the models once; after that refill() rebuilds the rows from m_models on each
 * text change, keeping the model's id in the row's user role, and choose() maps the current row's
 * id back to its model. choose() and hideEvent() share m_answered, so whichever comes first sends
 * the only signal.
 */
#include "app/ViewControllers/OpenRouterModelChooserViewController.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Views/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

OpenRouterModelChooserViewController::OpenRouterModelChooserViewController(QList<AIModelChoice> models,
                                                                           const QString& selectedID,
                                                                           const QStringList& recentIDs,
                                                                           QWidget* parent)
    : QWidget(parent, Qt::Popup),
      m_selectedID(selectedID),
      m_search(new QLineEdit(this)),
      m_count(qsw::plainLabel({}, this)),
      m_list(new QListWidget(this)),
      m_use(new QPushButton(QStringLiteral("Use Model"), this)) {
    setObjectName(QStringLiteral("openRouterModelChooser"));
    setAccessibleName(QStringLiteral("OpenRouter models"));
    // close() also deletes the popup, so pointers taken from the accessors end with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(width, height);
    // Recent ones first, in their order, then the rest in catalogue order.
    std::stable_sort(models.begin(), models.end(),
                     [&recentIDs](const AIModelChoice& a, const AIModelChoice& b) {
                         // Ids that are not recent all get recentIDs.size() as rank, and the
                         // stable sort keeps such ties in their incoming order. With models A, B,
                         // C, D and recent C, A the ranks are 1, 2, 0, 2, which gives C, A, B, D.
                         const auto rank = [&recentIDs](const QString& id) {
                             const qsizetype index = recentIDs.indexOf(id);
                             return index < 0 ? recentIDs.size() : index;
                         };
                         return rank(a.id) < rank(b.id);
                     });
    m_models = std::move(models);

    m_search->setPlaceholderText(QStringLiteral("Search models"));
    m_search->setAccessibleName(QStringLiteral("Search models"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    m_count->setFont(uiFont(11));
    m_count->setObjectName(QStringLiteral("openRouterModelChooser.count"));
    m_list->setAccessibleName(QStringLiteral("Models"));
    m_list->setUniformItemSizes(true);
    m_use->setAccessibleName(m_use->text());
    m_use->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAccessibleName(cancel->text());
    cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_search);
    layout->addWidget(m_count);
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(m_use);
    layout->addLayout(row);
    setTabOrder(m_search, m_list);
    setTabOrder(m_list, cancel);
    setTabOrder(cancel, m_use);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refill(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { choose(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { choose(); });
    // The row is -1 when the list has no current item.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_use->setEnabled(row >= 0); });
    connect(m_use, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    refill();
}

QStringList OpenRouterModelChooserViewController::updatedRecentIDs(const QString& choosing,
                                                                   const QStringList& recent,
                                                                   const QString& defaultID, int limit) {
    // With recent A, B, C, default B and limit 3, choosing D gives D, A, C, and choosing B gives
    // A, C. The limit is applied last, so dropped ids take up no places.
    QStringList result;
    if (choosing != defaultID) result << choosing;
    for (const QString& id : recent)
        if (id != choosing && id != defaultID && !result.contains(id)) result << id;
    // mid() reads a length of -1 as everything to the end; raising a negative limit to 0 gives an
    // empty list instead.
    return result.mid(0, std::max(0, limit));
}

void OpenRouterModelChooserViewController::refill() {
    const QString query = m_search->text().trimmed();
    // Read before clear() removes the rows, so the highlighted model stays current while the
    // filter changes. With no current row, as on the first fill or after a search without matches,
    // the initially selected id is used again.
    const QString current =
        m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toString() : m_selectedID;
    m_list->clear();
    int shown = 0;
    for (const AIModelChoice& model : m_models) {
        // A query of spaces only is empty after trimming and lets every model through; otherwise a
        // match in either the id or the display name is enough.
        if (!query.isEmpty() && !model.id.contains(query, Qt::CaseInsensitive) &&
            !model.displayName.contains(query, Qt::CaseInsensitive))
            continue;
        // Passing the list to the constructor appends the item and makes the list its owner, so
        // clear() deletes it.
        auto* item = new QListWidgetItem(model.menuTitle(), m_list);
        item->setData(Qt::UserRole, model.id);
        item->setToolTip(qsw::plainToolTip(model.id));
        if (model.id == current) m_list->setCurrentItem(item);
        ++shown;
    }
    // When the earlier model is filtered out the first match becomes current, so Return has
    // something to choose whenever a row is shown.
    if (!m_list->currentItem() && m_list->count() > 0) m_list->setCurrentRow(0);
    m_count->setText(shown == 1 ? QStringLiteral("1 model") : QStringLiteral("%1 models").arg(shown));
    // Set here as well because an empty list that stays empty changes no current row and sends no
    // signal.
    m_use->setEnabled(m_list->currentItem() != nullptr);
}

QStringList OpenRouterModelChooserViewController::visibleIDs() const {
    QStringList ids;
    for (int row = 0; row < m_list->count(); ++row) ids << m_list->item(row)->data(Qt::UserRole).toString();
    return ids;
}

void OpenRouterModelChooserViewController::choose() {
    // One Return in the search field can arrive twice, through returnPressed and then
    // keyPressEvent(); the second call stops here.
    if (m_answered || !m_list->currentItem()) return;
    const QString id = m_list->currentItem()->data(Qt::UserRole).toString();
    // Looked up by id, since a filtered list's row numbers do not match the positions in m_models.
    const auto found = std::find_if(m_models.cbegin(), m_models.cend(),
                                    [&id](const AIModelChoice& model) { return model.id == id; });
    if (found == m_models.cend()) return;
    // Set before the signal, so that a receiver closing the popup does not set off cancelled()
    // from hideEvent().
    m_answered = true;
    Q_EMIT chosen(*found);
}

void OpenRouterModelChooserViewController::popUp(QWidget* anchor) {
    // The point is the anchor's lower left corner in screen coordinates; without an anchor the
    // popup stays where it is.
    if (anchor) move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    m_search->setFocus(Qt::PopupFocusReason);
}

bool OpenRouterModelChooserViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
            key->key() == Qt::Key_PageDown) {
            // The list gets its own copy of the key while the focus stays in the search field.
            // Returning true keeps the field from handling the key as well; other keys, such as
            // Left and Right, still edit the text.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_list, &copy);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OpenRouterModelChooserViewController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OpenRouterModelChooserViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Any hide without an answer counts as a cancel, which covers Escape, the Cancel button and a
    // click outside the popup.
    if (m_answered) return;
    m_answered = true;
    Q_EMIT cancelled();
}

}  // namespace orv
