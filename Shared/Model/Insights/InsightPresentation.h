#pragma once
// The structured body of an insight card: a one-line summary, at most one drawable body (a chart, a
// quiet period or a 30-day record or trend strip) and two optional figures. It travels inside its
// insight in the insights file. Decoding never validates; isWellFormed() is the check detectors run
// before attaching a presentation and the Insights tab runs before drawing one.
//
// JSON: {"summary"} required; "chart", "quietPeriod", "recordTrend", "arrivalDownloads" and
// "countryNumber" optional. Any reading failure inside fails the whole presentation (the insight is
// then read without it).
#include <QJsonObject>
#include <QString>
#include <optional>

#include "Model/Insights/InsightChart.h"
#include "Model/Insights/InsightQuietPeriod.h"
#include "Model/Insights/InsightRecordTrend.h"

namespace orv {

namespace json {
class Object;
}

struct InsightPresentation {
    QString summary;
    std::optional<InsightChart> chart;
    std::optional<InsightQuietPeriod> quietPeriod;
    std::optional<InsightRecordTrend> recordTrend;
    std::optional<double> arrivalDownloads;  // a download count shown as a figure of its own
    std::optional<qint64> countryNumber;     // shown as an ordinal followed by "COUNTRY"

    bool operator==(const InsightPresentation&) const = default;

    bool isWellFormed() const;

    // "Mar 3" for one day, "Mar 3–Mar 9" (en dash, no spaces) for two. Meant for canonical days;
    // any other text still gives some label.
    static QString rangeLabel(const QString& start, const QString& end);

    static InsightPresentation fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
