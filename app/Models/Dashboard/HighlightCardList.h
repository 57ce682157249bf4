#pragma once
// The card lists of the dashboard's highlight strip: which cards an app shows in a section, the
// section defaults, and the edits the strip makes (append a card for a column, replace, duplicate,
// remove, reorder), plus the ten palette names a card's colour index picks from. Every operation
// takes a list and returns a new one; the caller stores the result in the tracked app.
//
// Edits start from the app's stored list (storedCards()), not from the shown one: the shown list
// leaves out cards whose column the catalogue does not know and repeated ids, and an edit made on it
// would drop those cards from the stored list as a side effect of, say, a recolour.
//
// Pure; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "Model/Metrics/HighlightCard.h"
#include "Model/Notices/TimelineSection.h"
#include "app/Models/Dashboard/HeaderHighlightPreference.h"

namespace orv {

struct TrackedApp;

class HighlightCardList {
public:
    HighlightCardList() = delete;

    // "Purple", "Pink", "Yellow", "Orange", "Teal", "Indigo", "Green", "Blue", "Cyan", "Mint".
    static const QStringList& paletteNames();
    static constexpr int paletteSize = 10;
    // colorIndex modulo 10, never negative: -1 gives 9, 23 gives 3.
    static int paletteIndex(qint64 colorIndex);

    // The cards an app shows in a section: its stored list (sanitized), also when empty; without one,
    // the cards converted from the older header highlights when `fallback` is given (also an empty
    // list); else the section's defaults.
    static QList<HighlightCard> cards(const TrackedApp& app, TimelineSection section,
                                      const std::optional<QList<HeaderHighlightPreference>>& fallback);
    // The list an edit of the section starts from: as cards(), but the stored list as stored, cards
    // the catalogue does not know included.
    static QList<HighlightCard> storedCards(const TrackedApp& app, TimelineSection section,
                                            const std::optional<QList<HeaderHighlightPreference>>& fallback);
    // Cards made from header highlights of catalogued columns: all time for "revenue", else the last
    // 30 days; their colour kept.
    static QList<HighlightCard> migrated(const QList<HeaderHighlightPreference>& highlights);

    // The four default cards of a section (last 30 days against the previous period, bars, blue),
    // with ids fixed per section and position.
    static QList<HighlightCard> defaultCards(TimelineSection section);
    // The id of the card converted from a column's older header highlight: the same for the same
    // column id in every app and on every launch.
    static QUuid legacyID(const QString& columnID);

    // Without cards of uncatalogued columns and without repeated ids (the first stays).
    static QList<HighlightCard> sanitized(const QList<HighlightCard>& cards);
    // A new card for a catalogued column at the end: a random id, last 30 days, previous period,
    // bars, the colour after the last card's (0 for an empty list). Unchanged for an unknown column.
    static QList<HighlightCard> appending(const QString& columnID, const QList<HighlightCard>& cards);
    static QList<HighlightCard> replacing(const HighlightCard& card, const QList<HighlightCard>& cards);
    // A copy with a new id right after the first card with that id.
    static QList<HighlightCard> duplicating(const QUuid& id, const QList<HighlightCard>& cards);
    static QList<HighlightCard> removing(const QUuid& id, const QList<HighlightCard>& cards);
    // The named cards first, in the given order, then the others in their previous order.
    static QList<HighlightCard> reordered(const QList<HighlightCard>& cards, const QList<QUuid>& ids);

    // Whether the timeline column catalogue has exactly this id.
    static bool isCatalogued(const QString& columnID);
};

}  // namespace orv
