#pragma once
// A stretch of quiet days on an insight card ("a country went quiet"), measured against the usual
// daily value. Decoding never validates; isWellFormed() is the check that detectors and the
// Insights tab run before they use one.
//
// JSON: {"start", "end", "reportedDays", "usualPerDay"}, all required.
#include <QJsonObject>
#include <QString>

namespace orv {

namespace json {
class Object;
}

struct InsightQuietPeriod {
    QString start;            // first quiet day
    QString end;              // last quiet day
    qint64 reportedDays = 0;  // days of the stretch that have reported data
    double usualPerDay = 0;

    bool operator==(const InsightQuietPeriod&) const = default;

    // Days from start through end, both included.
    qint64 span() const;
    bool isWellFormed() const;
    // "for 7 reported days", or "for 10 consecutive days" when every day of the stretch reported.
    // Always "days", also for a single day.
    QString durationText() const;

    static InsightQuietPeriod fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
