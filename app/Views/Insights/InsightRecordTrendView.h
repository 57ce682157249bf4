#pragma once
// The record-trend body of an insight card: thirty days of one daily metric as a small area chart
// with a dashed reference line (the previous best, or the usual level of a traffic trend), dotted
// bridges over missing days, the metric's name, the reference value beside the standout value, and
// the first and last day under it. Assistive technology reads one element: the caption and
// reference as its name, every day's value as its value. Main thread.
#include <QColor>

#include "Model/Insights/InsightRecordTrend.h"
#include "app/Models/Insights/InsightCardMetrics.h"
#include "app/Views/Common/SpokenWidget.h"

namespace orv {

class InsightRecordTrendView : public SpokenWidget {
    Q_OBJECT
public:
    InsightRecordTrendView(InsightRecordTrend trend, QColor tint, InsightCardMetrics metrics,
                           QWidget* parent = nullptr);

    // "Previous best" for a record, "Usual" for a traffic trend.
    static QString referenceLabel(const InsightRecordTrend& trend);
    static QString referenceText(const InsightRecordTrend& trend);
    static QString standoutText(const InsightRecordTrend& trend);
    static QString spokenLabel(const InsightRecordTrend& trend);
    static QString spokenValues(const InsightRecordTrend& trend);
    static double measuredHeight(const InsightCardMetrics& metrics);

    QString spokenName() const override { return spokenLabel(m_trend); }
    QString spokenValue() const override { return spokenValues(m_trend); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InsightRecordTrend m_trend;
    QColor m_tint;
    InsightCardMetrics m_metrics;
};

}  // namespace orv
