#pragma once
// The value axis of a report chart (line and bar): its range by the chart's value kind, and the
// texts of its tick labels and of the value written above each bar.
//
// Pure; any thread.
#include <QString>
#include <utility>

#include "Model/Reports/ReportChart.h"

namespace orv {

class ReportChartScale {
public:
    ReportChartScale() = delete;

    static std::pair<double, double> yDomain(const ReportChart& chart);
    static QString axisValueText(const ReportChart& chart, double value);
    static QString barValueText(const ReportChart& chart, double value);
};

}  // namespace orv
