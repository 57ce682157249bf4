/*
 * Shows a spinner, reads the daily map on a worker and then swaps in the view made from it; the
 * cancel token and the future tie that work to the widget's lifetime.
 */
#include "app/ViewControllers/Shell/RestoredTabContent.h"

#include <QVBoxLayout>

#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

RestoredTabContent::RestoredTabContent(std::function<DailyMetricsByDay()> read,
                                       std::function<QWidget*(DailyMetricsByDay daily)> make, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new CircularSpinner(28, 3, ColorRoles::color(ColorRole::secondaryLabel, this));
    layout->addWidget(m_progress, 0, Qt::AlignCenter);
    using Landed = std::shared_ptr<DailyMetricsByDay>;
    m_read = qsw::runOnWorker<Landed>(
        this, m_cancel,
        [read = std::move(read)] {
            // Made before the read, so a read that fails still lands an empty map.
            auto daily = std::make_shared<DailyMetricsByDay>();
            qsw::runCallback("restored tab read", [&] { *daily = read(); });
            return daily;
        },
        [this, make = std::move(make)](qsw::WorkerOutcome<Landed> outcome) {
            DailyMetricsByDay daily =
                outcome.value && *outcome.value ? std::move(**outcome.value) : DailyMetricsByDay();
            QWidget* view = nullptr;
            qsw::runCallback("restored tab", [&] { view = make(std::move(daily)); });
            // Without a view the ring stays and viewMade is not emitted.
            if (!view) return;
            delete m_progress;
            m_progress = nullptr;
            // Set before viewMade is emitted, so view() already answers for its receivers.
            m_view = view;
            this->layout()->addWidget(view);
            Q_EMIT viewMade(view);
        });
}

RestoredTabContent::~RestoredTabContent() {
    // The order matters: a cancel after the wait would come too late to stop anything.
    m_cancel.cancel();
    m_read.waitForFinished();
}

}  // namespace orv
