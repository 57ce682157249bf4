#pragma once
// The Insights tab's list: a header of filter pills (one exclusive button group, wrapping onto more
// lines when the header is narrow), the sort menu and "Clear All", over either the card grid or an
// empty state. It draws
// from an InsightsModel and reports every action through it; it owns no data.
//
// It follows the model's signals: a changed shown list rebuilds the pills and moves the grid (with
// the list's easing when the model says so), report offers in progress and the highlighted card
// update the built cards, a reveal request scrolls the card to the middle and gives it the focus.
// Each app's list comes back at its last scroll position (scroll memory "insights|<app>"); a reveal
// cancels a restore still pending.
//
// Main thread.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/Models/Insights/InsightsModel.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace orv {

class FlowLayout;
class InsightCardView;
class InsightsGrid;
class ScrollPositionFollower;
class ScrollPositionTable;

class InsightsView : public QWidget {
    Q_OBJECT
public:
    // `claimConfetti` grants a celebration card its playback; `scrollPositions` is the window's
    // scroll memory.
    InsightsView(InsightsModel& model, ScrollPositionTable& scrollPositions,
                 std::function<bool(const QString&)> claimConfetti, QWidget* parent = nullptr);
    ~InsightsView() override;

    InsightsModel& model() const { return m_model; }
    InsightsGrid* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QButtonGroup* pills() const { return m_pills; }
    QComboBox* sortMenu() const { return m_sort; }
    QPushButton* clearAllButton() const { return m_clearAll; }
    QWidget* emptyState() const { return m_empty; }
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QLabel* emptyMessage() const { return m_emptyMessage; }
    bool showsEmptyState() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void shownListChanged(InsightsModel::Animation animation);
    void rebuildPills();
    void updateControls(const QList<Insight>& shown);
    void reveal(const InsightsModel::RevealRequest& request);
    void measure();
    void attach(InsightCardView* card);
    void updateScrollTrigger();
    QWidget* outsideStop(QWidget* from, bool next) const;
    void fitEmptyMessage();

    InsightsModel& m_model;
    std::function<bool(const QString&)> m_claimConfetti;
    QWidget* m_pillStrip = nullptr;
    FlowLayout* m_pillRow = nullptr;
    QButtonGroup* m_pills = nullptr;
    QComboBox* m_sort = nullptr;
    QPushButton* m_clearAll = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_emptySymbol = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyMessage = nullptr;
    QScrollArea* m_scroll = nullptr;
    InsightsGrid* m_grid = nullptr;
    ScrollPositionFollower* m_scrollMemory = nullptr;
    QList<Insight::Filter> m_pillFilters;
};

}  // namespace orv
