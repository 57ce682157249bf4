#pragma once
// The content of a comparison tab: one frozen comparison of two runs of an app's timeline, shown by
// ComparisonView (cards flowing into columns of at least 360 pixels, 18 apart). It turns the view's
// two requests into callbacks the detail pane sets: go back to where the comparison came from, and
// graph one metric over the comparison's span. The snapshot and data are fixed for the tab's life.
//
// Main thread.
#include <QWidget>
#include <functional>
#include <optional>

#include "Catalog/MetricKey.h"
#include "Model/Metrics/DailyMetrics.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"

namespace orv {

class ComparisonView;

class ComparisonViewController : public QWidget {
    Q_OBJECT
public:
    ComparisonViewController(ComparisonSnapshot snapshot, DailyMetricsByDay daily, QString currency,
                             std::optional<QString> backDestinationTitle, QWidget* parent = nullptr);

    const ComparisonSnapshot& snapshot() const { return m_snapshot; }
    const std::optional<QString>& backDestinationTitle() const { return m_backDestinationTitle; }
    ComparisonView* comparisonView() const { return m_view; }

Q_SIGNALS:
    // The view's back button was clicked.
    void backRequested();
    // A card asks for a graph of `key` over the compared snapshot.
    void graphRequested(const orv::ComparisonSnapshot& snapshot, orv::MetricKey key);

private:
    ComparisonSnapshot m_snapshot;
    std::optional<QString> m_backDestinationTitle;
    ComparisonView* m_view = nullptr;
};

}  // namespace orv
