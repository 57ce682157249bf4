#pragma once
// A trend prepared for a small plot: one sample per point with a finite value, at its position in
// the trend (missing points keep their place), split into segments wherever points are missing or
// a sample is estimated (an estimated sample stands alone), with a gap (drawn dotted) between every
// two neighbouring samples that are not adjacent or of which one is estimated. The record-trend
// body of an insight card and the trend of a report's "At a Glance" card both draw from it.
//
// Pure; any thread.
#include <QList>
#include <optional>
#include <utility>

#include "Model/Reports/ReportHighlights.h"

namespace orv {

struct ReportHighlightPlot {
    struct Sample {
        qsizetype index = 0;
        double value = 0;
        int segment = 0;
        bool estimated = false;
        bool operator==(const Sample&) const = default;
    };
    struct Gap {
        Sample start;
        Sample end;
        bool operator==(const Gap&) const = default;
    };

    QList<Sample> samples;
    QList<Gap> gaps;
    qsizetype dayCount = 0;
    // Some point had no finite value, or some sample is estimated.
    bool hasGaps = false;

    explicit ReportHighlightPlot(const QList<ReportHighlights::TrendPoint>& points);

    QList<double> values() const;

    // The value axis of a plot: the values' extent with 8 % of margin, at least 0.001 when anchored
    // at zero (the range then reaches 0), at least 1 otherwise. No values: as for 0 alone.
    static std::pair<double, double> valueDomain(const QList<double>& values, bool includingZero);
};

}  // namespace orv
