#pragma once
// The charts, cards, comparison and map of the application on fixture data, one scene per view, in
// one appearance: the graph tab (a metric's line over three years with events, a dragged range with
// Back, the hover tooltip), a breakdown by territory, the dashboard's card strip, a comparison of two
// runs, and the Territories tab with its map, legend, tooltip and table. The screenshot test saves
// them; bench/charts paints their parts.
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "Model/Metrics/AppEvent.h"
#include "Model/Metrics/DailyMetrics.h"
#include "app/Models/Charts/BreakdownLoad.h"
#include "app/Models/Common/Appearance.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"
#include "app/Models/Dashboard/HighlightCardPresentation.h"
#include "app/Models/Territories/TerritoryReport.h"

class QWidget;

namespace orvtest {

class ChartSheet {
public:
    explicit ChartSheet(orv::Appearance appearance);
    ~ChartSheet();

    static constexpr const char* lastDay = "2025-03-12";
    // 1,096 days of jagged figures ending on lastDay, and six events.
    static const orv::DailyMetricsByDay& daily();
    static QList<orv::AppEvent> events();
    // A split of the daily first-time downloads over `territories` territories.
    static orv::DimensionalDaily territorySplit(int territories, const QString& from, const QString& through);
    // A reader of per-territory figures for 40 territories, one of them with net refunds in sales.
    static orv::TerritoryReport::Reader territoryReader();
    // Eight cards of the three sections with their readings.
    static QList<orv::HighlightCardPresentation> cards();
    // The last four full weeks against the four before them.
    static orv::ComparisonSnapshot comparison();

    // "graph-tab", "breakdown", "cards", "comparison", "territories".
    QList<QPair<QString, QWidget*>> scenes() const;
    QWidget* scene(const QString& name) const;
    QImage render(const QString& name, qreal devicePixelRatio);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace orvtest
