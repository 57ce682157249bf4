#pragma once
// The cover of a periodic report on its insight card: a small sheet of paper tilted by −2°, with a
// folded corner, the cadence ("WEEKLY"), the word "Report" in a serif face, the period and a few
// faint rules that suggest lines of text, in the report accent of the current appearance. At scale
// 1 the sheet is 170 by 218 and the view adds 12 on every side (both scaled). Decoration: it takes
// no clicks (they reach the card) and is read as "Monthly report, March 2025". Main thread.
#include "Catalog/ReportPeriod.h"
#include "app/Models/Common/Appearance.h"
#include "app/Views/Common/SpokenWidget.h"

namespace orv {

class InsightReportCoverView : public SpokenWidget {
    Q_OBJECT
public:
    InsightReportCoverView(ReportPeriod period, double scale, QWidget* parent = nullptr);

    static QString cadenceWord(const ReportPeriod& period);
    // "Mar 3 – 9, 2025", "March 2025" or "2025" (0 when the start names no year).
    static QString periodText(const ReportPeriod& period);
    static QColor accent(Appearance appearance);
    static QSizeF coverSize(double scale);

    QString spokenName() const override;
    QAccessible::Role spokenRole() const override { return QAccessible::Graphic; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportPeriod m_period;
    double m_scale;
};

}  // namespace orv
