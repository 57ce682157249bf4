/*
 * Hosts a comparison view that fills the widget and passes its two requests on to the callbacks
 * onBack and onGraph.
 */
#include "app/ViewControllers/ComparisonViewController.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/Views/ComparisonView.h"

namespace orv {

ComparisonViewController::ComparisonViewController(ComparisonSnapshot snapshot, DailyMetricsByDay daily,
                                                   QString currency,
                                                   std::optional<QString> backDestinationTitle,
                                                   QWidget* parent)
    : QWidget(parent),
      m_snapshot(std::move(snapshot)),
      m_backDestinationTitle(std::move(backDestinationTitle)) {
    // The view's callbacks look at the controller when they run: onBack and onGraph may be set
    // after construction, an unset one is skipped, and self is null once the controller is
    // deleted.
    const QPointer<ComparisonViewController> self(this);
    m_view = new ComparisonView(
        m_snapshot, daily, currency, m_backDestinationTitle,
        [self] {
            if (self && self->onBack) self->onBack();
        },
        [self](MetricKey key) {
            if (self && self->onGraph) self->onGraph(self->m_snapshot, key);
        },
        this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

}  // namespace orv
