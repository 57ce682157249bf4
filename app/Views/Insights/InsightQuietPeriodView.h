#pragma once
// The quiet-period body of an insight card: "0 first-time downloads for 7 consecutive days" (the
// zero in red) over "Previous average: about 12 per day", on a faint red wash. The first line wraps
// on a narrow card; the height follows the width. Read as one element by assistive technology.
// Main thread.
#include "Model/Insights/InsightQuietPeriod.h"
#include "app/Models/Insights/InsightCardMetrics.h"
#include "app/Views/Common/SpokenWidget.h"

namespace orv {

class InsightQuietPeriodView : public SpokenWidget {
    Q_OBJECT
public:
    InsightQuietPeriodView(InsightQuietPeriod period, InsightCardMetrics metrics, QWidget* parent = nullptr);

    // "for 7 consecutive days"; "day" for a single day.
    static QString durationText(const InsightQuietPeriod& period);
    // The average rounded half away from zero and grouped: "1,234".
    static QString averageText(const InsightQuietPeriod& period);
    static QString firstLine(const InsightQuietPeriod& period);
    static QString secondLine(const InsightQuietPeriod& period);
    static QString spokenLabel(const InsightQuietPeriod& period);
    static double measuredHeight(const InsightQuietPeriod& period, const InsightCardMetrics& metrics,
                                 double width);

    QString spokenName() const override { return spokenLabel(m_period); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InsightQuietPeriod m_period;
    InsightCardMetrics m_metrics;
};

}  // namespace orv
