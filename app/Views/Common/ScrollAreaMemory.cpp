#include "app/Views/Common/ScrollAreaMemory.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cmath>

namespace orv {

QPointF ScrollAreaTarget::origin() const {
    if (!m_area) return {};
    return QPointF(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value());
}

QPointF ScrollAreaTarget::topLeft() const {
    if (!m_area) return {};
    return QPointF(m_area->horizontalScrollBar()->minimum(), m_area->verticalScrollBar()->minimum());
}

void ScrollAreaTarget::scrollTo(QPointF point) {
    if (!m_area) return;
    // QScrollBar::setValue clamps to the range, as a clip view constrains its bounds.
    m_area->horizontalScrollBar()->setValue(int(std::lround(point.x())));
    m_area->verticalScrollBar()->setValue(int(std::lround(point.y())));
}

ScrollPositionFollower::ScrollPositionFollower(QAbstractScrollArea* area, ScrollPositionTable& table,
                                               ScrollPositionKeeper::Trigger initial)
    : QObject(area), m_area(area) {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    QPointer<QAbstractScrollArea> guarded(area);
    m_keeper = std::make_unique<ScrollPositionKeeper>(
        table, std::move(initial),
        [guarded](double y) {
            // An offset the content cannot reach yet leaves the view where it is: moving it to the end
            // would read as the user's own scroll and end the restore.
            if (!guarded) return;
            QScrollBar* bar = guarded->verticalScrollBar();
            const int to = int(std::lround(y));
            if (to <= bar->maximum()) bar->setValue(to);
        },
        [] { return clock.elapsed(); });
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ScrollPositionFollower::report);
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollPositionFollower::report);
    report();
}

void ScrollPositionFollower::report() {
    if (!m_area) return;
    const QScrollBar* bar = m_area->verticalScrollBar();
    m_keeper->setGeometry({double(bar->value()), double(std::max(0, bar->maximum()))});
}

}  // namespace orv
