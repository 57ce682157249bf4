#pragma once
// Scroll memory for Qt scroll areas. ScrollAreaTarget lets a ScrollRestorer read and move a scroll
// area through its scroll bars (the content's top-left is each bar's minimum; moves are clamped to
// the bars' ranges). ScrollPositionFollower runs a ScrollPositionKeeper for a scroll area: it reports
// the vertical bar's value and range as the keeper's geometry and moves the bar for it.
//
// Main thread; both follow the scroll area's lifetime (the follower is its child).
#include <QObject>
#include <QPointer>
#include <memory>

#include "app/Models/Common/ScrollMemory.h"

class QAbstractScrollArea;

namespace orv {

class ScrollAreaTarget : public ScrollTarget {
public:
    explicit ScrollAreaTarget(QAbstractScrollArea* area) : m_area(area) {}
    QPointF origin() const override;
    QPointF topLeft() const override;
    void scrollTo(QPointF point) override;

private:
    QPointer<QAbstractScrollArea> m_area;
};

class ScrollPositionFollower : public QObject {
    Q_OBJECT
public:
    ScrollPositionFollower(QAbstractScrollArea* area, ScrollPositionTable& table,
                           ScrollPositionKeeper::Trigger initial = {});

    ScrollPositionKeeper& keeper() { return *m_keeper; }
    void setTrigger(const ScrollPositionKeeper::Trigger& trigger) { m_keeper->setTrigger(trigger); }

private:
    void report();

    QPointer<QAbstractScrollArea> m_area;
    std::unique_ptr<ScrollPositionKeeper> m_keeper;
};

}  // namespace orv
