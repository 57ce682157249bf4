/*
 * Shows one app's saved chats as a flat list of date headers and chat rows, and turns selection,
 * clicks and the context menu into signals and deletions. reload() asks the store's cache for the
 * chats, groups them into m_rows and fills the list widget in the same order, so a row number
 * means the same in both. If the chats have not been read yet it requests them, and the store's
 * chatsLoaded signal leads back to reload(). m_syncing marks changes made by the code, which must
 * not be reported as choices of the user. Deletions go through a confirmation to deleteChats(),
 * which tells the store first and then the listeners.
 */
#include "app/ViewControllers/AI/AIChatHistoryViewController.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/Models/AI/AIChatGrouping.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Item data read by the delegate. Chat rows never set kHeaderRole; its missing value converts to
// false, which is what marks them as chats.
constexpr int kTitleRole = Qt::UserRole + 1;
constexpr int kSubtitleRole = Qt::UserRole + 2;
constexpr int kHeaderRole = Qt::UserRole + 3;

// Header rows: a small semibold caption near the bottom; chat rows: the title over the age.
class HistoryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Heights are fixed per kind of row, 22 for a header and 42 for a chat. reload() sets the same
    // numbers as the items' size hints, so change both places together.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(option.rect.width(), index.data(kHeaderRole).toBool() ? 22 : 42);
    }
    // Draws the whole row itself without calling the base class, so selection and focus have to be
    // painted here too. The painter is shared with the other rows; both ways out must restore what
    // save() kept.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* view = option.widget;
        const Appearance appearance = ColorRoles::appearanceOf(view);
        painter->save();
        const QRect r = option.rect;
        if (index.data(kHeaderRole).toBool()) {
            painter->setFont(uiFont(11, QFont::DemiBold));
            painter->setPen(ColorRoles::color(ColorRole::secondaryLabel, appearance));
            painter->drawText(r.adjusted(4, 0, -4, -3), Qt::AlignLeft | Qt::AlignBottom,
                              index.data(kTitleRole).toString());
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            QColor fill = option.palette.color(QPalette::Highlight);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // The fill stays one pixel short of the row at the top and bottom: a 42 pixel row gets
            // a 40 pixel high shape.
            painter->drawRoundedRect(QRectF(r).adjusted(0, 1, 0, -1), 6, 6);
        }
        const QColor text = selected ? option.palette.color(QPalette::HighlightedText)
                                     : ColorRoles::color(ColorRole::label, appearance);
        const QColor secondary = selected ? option.palette.color(QPalette::HighlightedText)
                                          : ColorRoles::color(ColorRole::secondaryLabel, appearance);
        const QFont titleFont = uiFont(12.5);
        const QFont subtitleFont = uiFont(10.5);
        const QFontMetrics titleMetrics(titleFont);
        // Eight pixels are left free on both sides, and the title is shortened to that same width:
        // a row 200 wide gives it 184.
        const QRect titleRect(r.left() + 8, r.top() + 4, r.width() - 16, titleMetrics.height());
        painter->setFont(titleFont);
        painter->setPen(text);
        painter->drawText(
            titleRect, Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(index.data(kTitleRole).toString(), Qt::ElideRight, titleRect.width()));
        painter->setFont(subtitleFont);
        painter->setPen(secondary);
        // QRect::bottom() is the last row inside the rectangle, so adding 2 leaves one pixel free.
        // A title 16 high starting at 4 ends at 19, and the age starts at 21.
        painter->drawText(
            QRect(r.left() + 8, titleRect.bottom() + 2, r.width() - 16, QFontMetrics(subtitleFont).height()),
            Qt::AlignLeft | Qt::AlignVCenter, index.data(kSubtitleRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            // The half pixels put the centre of the one pixel wide line on pixel centres and keep
            // the line inside the selection shape.
            painter->drawRoundedRect(QRectF(r).adjusted(0.5, 1.5, -0.5, -1.5), 6, 6);
        }
        painter->restore();
    }
};

}  // namespace

// The store may be null; the list then stays empty and no store signals are connected.
AIChatHistoryViewController::AIChatHistoryViewController(AIChatStore* store, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_title(qsw::plainLabel(QStringLiteral("Chat History"), this)),
      m_list(new QListWidget(this)),
      m_empty(qsw::plainLabel(QStringLiteral("No past chats for this app yet."), this)) {
    setObjectName(QStringLiteral("AIChatHistory"));
    m_title->setFont(uiFont(13, QFont::DemiBold));
    m_list->setObjectName(QStringLiteral("AIChatHistoryList"));
    m_list->setAccessibleName(QStringLiteral("Chat History"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The list widget does not take ownership of a delegate, so the delegate is made its child to
    // be deleted with it.
    m_list->setItemDelegate(new HistoryRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(uiFont(11));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty);
    layout->addStretch(0);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { clicked(item); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in viewport coordinates, as itemAt() expects. Empty space gives row -1,
        // for which fillMenu() adds nothing, and an empty menu is not opened.
        QListWidgetItem* item = m_list->itemAt(at);
        QMenu menu;
        fillMenu(menu, item ? m_list->row(item) : -1);
        if (!menu.isEmpty()) menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    if (m_store) {
        connect(m_store, &AIChatStore::historyDidChange, this, [this] { reload(); });
        // Loads of other apps are ignored. With no app set the comparison is false for every ID.
        connect(m_store, &AIChatStore::chatsLoaded, this, [this](const QString& appID) {
            if (m_appID == appID) reload();
        });
    }
    reload();
}

void AIChatHistoryViewController::setAppID(const std::optional<QString>& appID) {
    if (m_appID == appID) return;
    m_appID = appID;
    reload();
}

void AIChatHistoryViewController::setCurrentChatID(const std::optional<QUuid>& id) {
    if (m_currentChatID == id) return;
    m_currentChatID = id;
    syncSelection();
}

// Rebuilds the rows from the store's cache and then restores the selection of the current chat.
// With no app or no store, `read` keeps its empty list, which counts as "read, no chats" and shows
// the empty label.
void AIChatHistoryViewController::reload() {
    // The folder is read on a worker; until then the list shows nothing, not "no chats".
    std::optional<QList<AIChat>> read = QList<AIChat>();
    if (m_appID && m_store) {
        read = m_store->cachedChats(*m_appID);
        // A missing cache entry means not read yet. The result comes through chatsLoaded, which
        // runs reload() again.
        if (!read) m_store->request(*m_appID);
    }
    const QList<AIChat> chats = read.value_or(QList<AIChat>());
    // One time is used for the groups and the ages, so a row's age cannot disagree with its header
    // when midnight passes during the rebuild.
    const QDateTime current = now ? now() : QDateTime::currentDateTime();
    const AIChatGrouping::Calendar calendar = AIChatGrouping::Calendar::current();
    // Two chats of today and one of yesterday become five rows: header, chat, chat, header, chat.
    m_rows.clear();
    for (const AIChatGrouping::Group& group : AIChatGrouping::groups(chats, current, calendar)) {
        m_rows.append(Row{group.title, std::nullopt});
        for (const AIChat& chat : group.chats) m_rows.append(Row{std::nullopt, chat});
    }
    // m_rows is already new while the widget still holds the old items. A selection change from
    // clear() would look up the wrong chat, so it is muted until both match again.
    m_syncing = true;
    m_list->clear();
    for (const Row& row : m_rows) {
        auto* item = new QListWidgetItem(m_list);
        if (row.header) {
            item->setFlags(Qt::ItemIsEnabled);
            item->setData(kHeaderRole, true);
            item->setData(kTitleRole, *row.header);
            item->setData(Qt::AccessibleTextRole, *row.header);
            item->setSizeHint(QSize(0, 22));
        } else {
            const QString age = AIChatGrouping::ageText(row.chat->createdAt, current, calendar);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setData(kTitleRole, row.chat->title);
            item->setData(kSubtitleRole, age);
            item->setData(Qt::AccessibleTextRole, row.chat->title + QStringLiteral(", ") + age);
            item->setSizeHint(QSize(0, 42));
        }
    }
    m_syncing = false;
    // While the chats are still being read both the label and the list are hidden; `read` is what
    // tells this case from an app without chats.
    m_empty->setVisible(read && chats.isEmpty());
    m_list->setVisible(!chats.isEmpty());
    syncSelection();
}

// Selects the row of m_currentChatID without reporting it. The current chat may have no row, for
// example when it belongs to another app; then nothing is selected.
void AIChatHistoryViewController::syncSelection() {
    m_syncing = true;
    int found = -1;
    if (m_currentChatID)
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].chat && m_rows[i].chat->id == *m_currentChatID) {
                found = i;
                break;
            }
    if (found < 0) {
        m_list->clearSelection();
    } else if (m_list->currentRow() != found || !m_list->item(found)->isSelected()) {
        // Skipped when the row is already current and selected, so the list does not scroll away
        // from where the user left it.
        m_list->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
        m_list->scrollToItem(m_list->item(found));
    }
    m_syncing = false;
}

// Gives nothing for a header and for a row out of range, including the -1 used for empty space, so
// callers need no check of their own.
std::optional<AIChat> AIChatHistoryViewController::chatAt(int row) const {
    if (row < 0 || row >= m_rows.size()) return std::nullopt;
    return m_rows[row].chat;
}

// Collects across the following headers, not just within the row's own group. With rows header,
// chat A, chat B, header, chat C, asking for row 1 gives B and C.
QList<AIChat> AIChatHistoryViewController::chatsBelow(int row) const {
    QList<AIChat> below;
    if (row < 0 || row >= m_rows.size()) return below;
    for (int i = row + 1; i < m_rows.size(); ++i)
        if (m_rows[i].chat) below.append(*m_rows[i].chat);
    return below;
}

// Reports a choice of the user. The new ID is stored before the signal, so a listener that answers
// with setCurrentChatID() for the same chat causes no further work. `chat` is a copy and stays
// valid if a listener reloads the rows.
void AIChatHistoryViewController::selectionChanged() {
    if (m_syncing) return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    const std::optional<AIChat> chat = chatAt(m_list->row(selected.first()));
    if (!chat || chat->id == m_currentChatID) return;
    m_currentChatID = chat->id;
    Q_EMIT chatSelected(*chat);
}

// Clicking the row that is already selected changes no selection, so itemSelectionChanged stays
// silent and the click has to be noticed here.
void AIChatHistoryViewController::clicked(QListWidgetItem* item) {
    const std::optional<AIChat> chat = chatAt(m_list->row(item));
    if (chat && chat->id == m_currentChatID) Q_EMIT currentChatSelected();
}

// The actions hold copies of the chats, not row numbers: a reload while the menu is open may move
// the rows, and the action must still mean the chats it was offered for.
void AIChatHistoryViewController::fillMenu(QMenu& menu, int row) {
    menu.clear();
    const std::optional<AIChat> chat = chatAt(row);
    if (!chat) return;
    const AIChat anchor = *chat;
    menu.addAction(QStringLiteral("Delete Chat\u2026"), this, [this, anchor] { confirmDeleteChat(anchor); });
    const QList<AIChat> below = chatsBelow(row);
    if (below.isEmpty()) return;
    const QString title = below.size() == 1 ? QStringLiteral("Delete 1 Chat Below\u2026")
                                            : QStringLiteral("Delete %1 Chats Below\u2026").arg(below.size());
    menu.addAction(title, this, [this, anchor, below] { confirmDeleteBelow(anchor, below); });
}

// The answer comes after this function may have returned, so the callback keeps its own ID and app
// ID, not the reference. Button 0 is Delete, the first entry of `buttons`; changing their order
// changes what gets deleted.
void AIChatHistoryViewController::confirmDeleteChat(const AIChat& chat) {
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = QStringLiteral("Delete \u201C") + chat.title + QStringLiteral("\u201D?");
    alert.informativeText =
        QStringLiteral("This chat and its transcript will be deleted. This can\u2019t be undone.");
    alert.buttons = {{QStringLiteral("Delete"), qsw::Alert::Button::Role::destructive},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    alert.objectName = QStringLiteral("AIChatDeleteAlert");
    const QList<QUuid> ids{chat.id};
    const QString appID = chat.appID;
    qsw::showAlert(alert, window(), this, [this, ids, appID](int button) {
        if (button == 0) deleteChats(ids, appID);
    });
}

// Names the number of chats and, for more than one, the last title of the range, so the user sees
// how far back it goes. The empty check at the top also protects below.last().
void AIChatHistoryViewController::confirmDeleteBelow(const AIChat& anchor, const QList<AIChat>& below) {
    if (below.isEmpty()) return;
    const qsizetype n = below.size();
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.objectName = QStringLiteral("AIChatDeleteAlert");
    if (n == 1) {
        alert.message = QStringLiteral("Delete 1 chat?");
        alert.informativeText = QStringLiteral("The chat below \u201C") + anchor.title +
                                QStringLiteral("\u201D will be deleted. This can\u2019t be undone.");
    } else {
        alert.message = QStringLiteral("Delete %1 chats?").arg(n);
        alert.informativeText = QStringLiteral("The %1 chats below \u201C").arg(n) + anchor.title +
                                QStringLiteral("\u201D will be deleted, back to \u201C") +
                                below.last().title + QStringLiteral("\u201D. This can\u2019t be undone.");
    }
    alert.buttons = {{n == 1 ? QStringLiteral("Delete 1 Chat") : QStringLiteral("Delete %1 Chats").arg(n),
                      qsw::Alert::Button::Role::destructive},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    QList<QUuid> ids;
    for (const AIChat& chat : below) ids.append(chat.id);
    // The list shows one app at a time, so the anchor's app ID holds for the chats below it as
    // well.
    const QString appID = anchor.appID;
    qsw::showAlert(alert, window(), this, [this, ids, appID](int button) {
        if (button == 0) deleteChats(ids, appID);
    });
}

// Does not touch the rows; they follow when the store reports historyDidChange. The signal is sent
// after the removal, and also when there is no store.
void AIChatHistoryViewController::deleteChats(const QList<QUuid>& ids, const QString& appID) {
    if (m_store) m_store->remove(ids, appID);
    Q_EMIT chatsDeleted(QSet<QUuid>(ids.begin(), ids.end()));
}

}  // namespace orv
