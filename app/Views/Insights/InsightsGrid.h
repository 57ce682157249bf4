#pragma once
// The card grid of the Insights list, inside its scroll area: the shown cards in adaptive columns
// (InsightsListLayout), row by row, 16 pixels apart, each card at its own height and top-aligned.
// Cards are measured for every shown insight but built only when they come near the visible part
// of the scroll area, and dropped again when they are far from it (a card with the keyboard focus
// stays). A change of the shown list moves kept cards to their new places, fades new ones in and
// old ones out, with the list's easing or at once.
//
// A card that leaves the list leaves the grid at once: only live cards are laid out and take input
// or the focus. When the change is animated, a picture of it fades out in its place; a change made
// at once (a filter falling back, another app) takes the pictures still fading with it. The focus of
// a leaving card goes to the card that takes its place (the next one, or the one before the last).
//
// The grid knows nothing of the model: its owner hands it the cards, the inputs of each and a
// function that connects a new card's signals. Main thread.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "Model/Insights/Insight.h"
#include "app/Views/Insights/InsightCardView.h"

class QScrollArea;
class QVariantAnimation;

namespace orv {

class InsightsGrid : public QWidget {
    Q_OBJECT
public:
    // The inputs of one shown card (its metrics are the grid's).
    using MakeInputs = std::function<InsightCardView::Inputs(const Insight&)>;
    // Connects a freshly built card.
    using Attach = std::function<void(InsightCardView*)>;

    InsightsGrid(QScrollArea* area, MakeInputs makeInputs, Attach attach,
                 std::function<bool(const QString&)> claimConfetti, QWidget* parent = nullptr);

    // The list's easing: one curve for every animated change of the list.
    static QEasingCurve listEasing();
    static constexpr int animationMs = 350;

    void setInsights(const QList<Insight>& shown, bool animated);
    // The measured width of the grid (inside its side margins) and of the viewport's height.
    void setMeasurements(double gridWidth, double viewportHeight);
    InsightCardMetrics metrics() const { return m_metrics; }
    int columnCount() const { return m_columns; }
    double columnWidth() const { return m_columnWidth; }
    const QList<Insight>& insights() const { return m_shown; }
    // Where a card sits (after the running animation), empty for an id not shown.
    QRectF cardRect(const QString& id) const;
    // The built card of an id, building it first when asked to.
    InsightCardView* card(const QString& id, bool build = false);
    QList<InsightCardView*> builtCards() const;
    // Rebuilds every built card (inputs changed for all of them).
    void rebuildCards();
    // Refreshes the generating and highlight flags of the built cards.
    void refreshFlags();
    // Builds the cards near the visible part of the scroll area and drops far ones, then draws the
    // pictures of the built cards in idle time, one card a turn, so that scrolling finds them ready.
    // A hidden grid (another tab is shown) draws none until it is shown: the window's first frame
    // does not wait for pictures of a tab it does not show.
    void materialize();
    // Whether some built card still lacks its picture.
    bool isPrerendering() const { return m_prerenderScheduled; }
    // The pictures of cards that left, still fading out.
    QList<QWidget*> leavingPictures() const;
    // Keyboard walk in reading order, whatever order the cards were built in: the stop after (or
    // before) `from` inside the grid, building the neighbouring card when needed; none when the walk
    // leaves the grid. `edgeStop` is the first card, or the last button of the last card.
    QWidget* focusStop(QWidget* from, bool next);
    QWidget* edgeStop(bool first);

Q_SIGNALS:
    // The card with the keyboard focus left and no card is left to take it.
    void focusLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout(bool animated, const QList<Insight>& previous = {});
    // Takes the cards that are no longer shown out of the grid, handing on the focus.
    void removeLeavingCards(bool animated, const QList<Insight>& previous);
    void fadeOut(InsightCardView* card);
    void schedulePrerender();
    void prerenderOne();
    InsightCardView* build(const Insight& insight);
    // The card and then its focusable controls, in the window's focus order.
    static QList<QWidget*> focusStops(InsightCardView* card);

    QScrollArea* m_area;
    MakeInputs m_makeInputs;
    Attach m_attach;
    std::function<bool(const QString&)> m_claimConfetti;
    QList<Insight> m_shown;
    QHash<QString, QRectF> m_rects;
    QHash<QString, QPointer<InsightCardView>> m_cards;
    // Pictures of cards on their way out, fading.
    QList<QPointer<QWidget>> m_leaving;
    QHash<QString, double> m_heightCache;
    InsightCardMetrics m_metrics;
    double m_gridWidth = 0;
    double m_viewportHeight = 0;
    int m_columns = 1;
    double m_columnWidth = 0;
    QPointer<QVariantAnimation> m_animation;
    bool m_prerenderScheduled = false;
};

}  // namespace orv
