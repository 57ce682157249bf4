/*
 * Hosts a comparison view that fills the widget and forwards its two requests as signals, adding
 * the stored snapshot to the graph request.
 */
#include "app/ViewControllers/Dashboard/ComparisonViewController.h"

#include <QVBoxLayout>

#include "app/Views/Dashboard/ComparisonView.h"

namespace orv {

ComparisonViewController::ComparisonViewController(ComparisonSnapshot snapshot, DailyMetricsByDay daily,
                                                   QString currency,
                                                   std::optional<QString> backDestinationTitle,
                                                   QWidget* parent)
    : QWidget(parent),
      m_snapshot(std::move(snapshot)),
      m_backDestinationTitle(std::move(backDestinationTitle)) {
    // Snapshot and title are passed from the members, because the parameters they came from were
    // moved from in the initializer list and no longer hold the values.
    m_view = new ComparisonView(m_snapshot, daily, currency, m_backDestinationTitle, this);
    connect(m_view, &ComparisonView::backRequested, this, &ComparisonViewController::backRequested);
    connect(m_view, &ComparisonView::graphRequested, this,
            [this](MetricKey key) { Q_EMIT graphRequested(m_snapshot, key); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

}  // namespace orv
