/*
 * Builds the dashboard's card menus and turns each pick into a rewritten card list. A change to
 * the shown cards starts from storedCards(), passes the list through one HighlightCardList
 * function and hands the result to save(), which writes a changed copy of the shown app. The menu
 * actions capture a card's id and not the card, so the list is read again when an action fires.
 * The write to all apps differs: its cards and section are fixed before the user is asked.
 */
#include "app/ViewControllers/Dashboard/HighlightCardEditor.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "Model/Accounts/TrackedApp.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Dashboard/HighlightCardList.h"
#include "app/Models/Dashboard/HighlightCardPresentation.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/MenuActions.h"
#include "app/Views/Dashboard/HighlightCardPalette.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

// The pixmap has 24 x 24 device pixels at ratio 2, so the painter works in 12 x 12 logical units
// and the circle of 10 keeps a margin of 1 on each side for its smoothed edge.
QPixmap paletteDot(qint64 colorIndex, Appearance appearance) {
    const qreal ratio = 2;
    QPixmap pixmap(QSize(12, 12) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content; without this fill the corners around the dot could show
    // garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlightCardColor(colorIndex, appearance));
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return pixmap;
}

// One submenu of a card's menu: an item per value of the card's list, the card's own value checked.
template <class Value, class Change>
QMenu* addChoiceMenu(QMenu* menu, const QString& title, const QList<Value>& values, Value current,
                     QString (*name)(Value), QObject* context, Change change) {
    // The submenu belongs to menu and goes with it. Each action holds its own copy of change and
    // value, because it fires after this function has returned.
    QMenu* sub = menu->addMenu(title);
    for (Value value : values)
        addMenuAction(
            sub, name(value), context, [change, value] { change(value); },
            MenuItemState::checkmark(current == value));
    return sub;
}

}  // namespace

// The store and the defaults are kept by reference, so both must outlive the editor.
HighlightCardEditor::HighlightCardEditor(DashboardViewController& dashboard, DataStore& store,
                                         qsw::UserDefaults& defaults)
    : QObject(&dashboard), m_dashboard(dashboard), m_store(store), m_defaults(defaults) {}

QList<HighlightCard> HighlightCardEditor::storedCards() const {
    const std::optional<TrackedApp>& app = m_dashboard.currentApp();
    // Without a shown app the list is empty. save() returns early in that case too, so an edit
    // then writes nothing.
    if (!app) return {};
    const TimelineSection section = m_dashboard.section();
    return HighlightCardList::storedCards(*app, section, UIState::headerHighlights(section, m_defaults));
}

// The comparison ends an edit that changes nothing, such as picking the value already checked,
// before it reaches the store.
void HighlightCardEditor::save(const QList<HighlightCard>& cards) {
    const std::optional<TrackedApp>& app = m_dashboard.currentApp();
    if (!app || cards == storedCards()) return;
    TrackedApp copy = *app;
    // The app's whole map is taken over first, so the insert below replaces this section's entry
    // and leaves the cards of the other sections as they were. An app without a map starts from an
    // empty one.
    QMap<QString, QList<HighlightCard>> map =
        copy.highlightCards.value_or(QMap<QString, QList<HighlightCard>>());
    map.insert(m_dashboard.section().rawValue(), cards);
    copy.highlightCards = map;
    m_store.updateApp(copy);
}

void HighlightCardEditor::addCard(const QString& columnID) {
    save(HighlightCardList::appending(columnID, storedCards()));
}

void HighlightCardEditor::reorder(const QList<QUuid>& ids) {
    save(HighlightCardList::reordered(storedCards(), ids));
}

// Reads the cards on screen from the view state and not the stored list.
bool HighlightCardEditor::isShown(const QString& columnID) const {
    for (const HighlightCard& card : m_dashboard.viewState().cards)
        if (card.columnID == columnID) return true;
    return false;
}

void HighlightCardEditor::useCardsForAllApps(const QList<HighlightCard>& cards, TimelineSection section) {
    // The list is taken once, before the first write, so changes that updateApp() causes in the
    // store cannot disturb the loop. Unlike save(), the loop also writes apps whose cards already
    // match.
    const QList<TrackedApp> apps = m_store.storedApps();
    for (TrackedApp app : apps) {
        QMap<QString, QList<HighlightCard>> map =
            app.highlightCards.value_or(QMap<QString, QList<HighlightCard>>());
        map.insert(section.rawValue(), cards);
        app.highlightCards = map;
        m_store.updateApp(app);
    }
}

QMenu* HighlightCardEditor::metricMenu(const std::optional<QString>& selectedColumn,
                                       std::function<void(const QString&)> onPick) {
    auto* menu = new QMenu(&m_dashboard);
    const bool activeUsers = m_dashboard.viewState().hasActiveUsers;
    // fill may capture by reference because it runs only inside this function. The actions it adds
    // fire later, so they copy onPick and id.
    const auto fill = [&](QMenu* target, TimelineSection section) {
        for (const QString& id : TimelineColumnSpec::columns(section, activeUsers)) {
            const TimelineColumnSpec* spec = TimelineColumnSpec::spec(id);
            // The item's title and pick come from the spec, so an id without one gets no item.
            if (!spec) continue;
            addMenuAction(
                target, spec->column.cardTitle(), this, [onPick, id] { onPick(id); },
                MenuItemState::checkmark(selectedColumn && *selectedColumn == id));
        }
    };
    const TimelineSection shown = m_dashboard.section();
    fill(menu, shown);
    menu->addSeparator();
    for (TimelineSection section : TimelineSection::allCases()) {
        // The shown section is already at the top level, and a section with no columns for this
        // active-users state would open an empty submenu.
        if (section == shown || TimelineColumnSpec::columns(section, activeUsers).isEmpty()) continue;
        QMenu* sub = menu->addMenu(TimelineSection(section).title());
        fill(sub, section);
    }
    return menu;
}

void HighlightCardEditor::showAddMenu(QWidget* anchor) {
    QMenu* menu = metricMenu(std::nullopt, [this](const QString& id) { addCard(id); });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    // popup() returns at once, so the menu has to delete itself. The deletion waits for the event
    // loop because a menu hides before its chosen action fires; deleting it on the spot would lose
    // the pick.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater, Qt::QueuedConnection);
}

void HighlightCardEditor::setCardField(const QUuid& cardID,
                                       const std::function<void(HighlightCard&)>& change) {
    // The list is read at the time of the pick. If the card has been removed while its menu was
    // open, the search finds nothing and no write is made.
    const QList<HighlightCard> cards = storedCards();
    const auto it =
        std::find_if(cards.begin(), cards.end(), [&](const HighlightCard& c) { return c.id == cardID; });
    if (it == cards.end()) return;
    HighlightCard card = *it;
    change(card);
    save(HighlightCardList::replacing(card, cards));
}

QMenu* HighlightCardEditor::cardMenu(const QUuid& cardID) {
    // The menu is built from the card as shown, while its actions look the id up in the stored
    // list when they run.
    const QList<HighlightCard>& shown = m_dashboard.viewState().cards;
    const auto found =
        std::find_if(shown.begin(), shown.end(), [&](const HighlightCard& c) { return c.id == cardID; });
    if (found == shown.end()) return nullptr;
    const HighlightCard card = *found;
    auto* menu = new QMenu(&m_dashboard);

    QMenu* metric = metricMenu(card.columnID, [this, cardID](const QString& id) {
        setCardField(cardID, [id](HighlightCard& c) { c.columnID = id; });
    });
    // metricMenu() sets no title, as the add menu needs none; here it becomes the submenu's label.
    metric->setTitle(QStringLiteral("Metric"));
    menu->addMenu(metric);

    addChoiceMenu(menu, QStringLiteral("Time Span"), HighlightCard::allSpans(), card.span,
                  &HighlightCardPresentation::spanName, this, [this, cardID](HighlightCard::Span value) {
                      setCardField(cardID, [value](HighlightCard& c) { c.span = value; });
                  });
    QMenu* comparison = addChoiceMenu(
        menu, QStringLiteral("Compare With"), HighlightCard::allComparisons(), card.comparison,
        &HighlightCardPresentation::comparisonName, this, [this, cardID](HighlightCard::Comparison value) {
            setCardField(cardID, [value](HighlightCard& c) { c.comparison = value; });
        });
    // All time leaves no earlier period to compare with. Only the submenu is disabled; the card
    // keeps its comparison for when another span is picked.
    comparison->menuAction()->setEnabled(card.span != HighlightCard::Span::allTime);
    addChoiceMenu(menu, QStringLiteral("Chart"), HighlightCard::allChartStyles(), card.chart,
                  &HighlightCardPresentation::chartStyleName, this,
                  [this, cardID](HighlightCard::ChartStyle value) {
                      setCardField(cardID, [value](HighlightCard& c) { c.chart = value; });
                  });

    QMenu* color = menu->addMenu(QStringLiteral("Color"));
    // The stored index goes through paletteIndex() to find the item to mark, while a pick stores
    // the item's own position i.
    const int marked = HighlightCardList::paletteIndex(card.colorIndex);
    const Appearance appearance = ColorRoles::appearanceOf(&m_dashboard);
    for (int i = 0; i < HighlightCardList::paletteSize; ++i)
        addMenuAction(
            color, HighlightCardList::paletteNames()[i], this,
            [this, cardID, i] { setCardField(cardID, [i](HighlightCard& c) { c.colorIndex = i; }); },
            MenuItemState::choice(i == marked, QIcon(paletteDot(i, appearance))));

    menu->addSeparator();
    addMenuAction(menu, QStringLiteral("Duplicate"), this,
                  [this, cardID] { save(HighlightCardList::duplicating(cardID, storedCards())); });
    addMenuAction(menu, QStringLiteral("Remove Card"), this,
                  [this, cardID] { save(HighlightCardList::removing(cardID, storedCards())); });
    menu->addSeparator();
    // With a single app there is no other app to receive the cards.
    addMenuAction(
        menu, QStringLiteral("Use These Cards for All Apps…"), this, [this] { confirmUseCardsForAllApps(); },
        MenuItemState::enabledIf(m_store.storedApps().size() > 1));
    return menu;
}

void HighlightCardEditor::confirmUseCardsForAllApps() {
    QWidget* window = m_dashboard.window();
    if (!window) return;
    // Cards and section are captured before the question appears, so the answer applies to what
    // the question named even if the dashboard has moved on meanwhile.
    const QList<HighlightCard> cards = storedCards();
    const TimelineSection section = m_dashboard.section();
    qsw::Alert alert;
    alert.message = QStringLiteral("Use these cards for all apps?");
    alert.informativeText = QStringLiteral("Every app’s ") + TimelineSection(section).title() +
                            QStringLiteral(" cards will be replaced with these.");
    alert.buttons = {{QStringLiteral("Use for All Apps"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    // The number is the position in alert.buttons: 0 is "Use for All Apps", and any other result
    // changes nothing.
    qsw::showAlert(alert, window, this, [this, cards, section](int button) {
        if (button == 0) useCardsForAllApps(cards, section);
    });
}

}  // namespace orv
