#pragma once
// The dashboard's card editing: the add-card menu, a card's context menu (metric, time span,
// comparison, chart, colour, duplicate, remove, use for all apps) and the writes they make. Cards are
// kept per section in the tracked app; every change goes through the data store, whose notification
// makes the dashboard reload and show it.
//
// Owned by the dashboard it edits (its parent), whose shown app, section and cards it reads on each
// call. Menus are parented to the dashboard; their callers own them. Main thread.
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "Model/Metrics/HighlightCard.h"
#include "Model/Notices/TimelineSection.h"

class QMenu;

namespace qsw {
class UserDefaults;
}

namespace orv {

class DashboardViewController;
class DataStore;

class HighlightCardEditor : public QObject {
    Q_OBJECT
public:
    HighlightCardEditor(DashboardViewController& dashboard, DataStore& store, qsw::UserDefaults& defaults);

    // The shown section's cards as stored for the shown app (the defaults until edited).
    QList<HighlightCard> storedCards() const;
    // Stores the section's cards for the shown app (nothing when they equal the stored ones).
    void save(const QList<HighlightCard>& cards);
    // Appends a card of a column.
    void addCard(const QString& columnID);
    // Puts the cards in this order of ids.
    void reorder(const QList<QUuid>& ids);
    // Gives every tracked app these cards for a section.
    void useCardsForAllApps(const QList<HighlightCard>& cards, TimelineSection section);
    // Whether a shown card already shows a column.
    bool isShown(const QString& columnID) const;

    // The metric menu: the shown section's columns, then one submenu per other section with columns.
    QMenu* metricMenu(const std::optional<QString>& selectedColumn,
                      std::function<void(const QString&)> onPick);
    // A card's context menu; null without that card.
    QMenu* cardMenu(const QUuid& cardID);
    // Pops the add-card menu up under a button.
    void showAddMenu(QWidget* anchor);

private:
    void setCardField(const QUuid& cardID, const std::function<void(HighlightCard&)>& change);
    void confirmUseCardsForAllApps();

    DashboardViewController& m_dashboard;
    DataStore& m_store;
    qsw::UserDefaults& m_defaults;
};

}  // namespace orv
