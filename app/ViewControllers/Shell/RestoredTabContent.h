#pragma once
// The content of a graph or comparison tab brought back at launch, made when the tab is first shown:
// a progress ring while the app's daily map is read on a worker, then the tab's own view, made from
// that map on the main thread. A window restores its tabs before its first frame, and years of days
// take a read and a fold of their own per tab: none of that waits for a tab the user has not opened,
// and none of it runs on the main thread. A read that fails (logged) gives the view an empty map.
//
// Main thread. The read starts at construction and answers once, never inline; the destructor
// cancels it and waits for its worker.
#include <QFuture>
#include <QWidget>
#include <functional>

#include "Model/Metrics/DailyMetrics.h"
#include "utils/CancelToken.h"

namespace orv {

class RestoredTabContent : public QWidget {
    Q_OBJECT
public:
    // `read` runs on a worker and must hold nothing of the main thread's; `make` builds the tab's
    // view from what it read (the view becomes this content's child).
    RestoredTabContent(std::function<DailyMetricsByDay()> read,
                       std::function<QWidget*(DailyMetricsByDay daily)> make, QWidget* parent = nullptr);
    ~RestoredTabContent() override;

    // The tab's own view; null while the map is read.
    QWidget* view() const { return m_view; }

Q_SIGNALS:
    // The view was made; once.
    void viewMade(QWidget* view);

private:
    QWidget* m_progress = nullptr;
    QWidget* m_view = nullptr;
    qsw::CancelToken m_cancel;
    QFuture<void> m_read;
};

}  // namespace orv
