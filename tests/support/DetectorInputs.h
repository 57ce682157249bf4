#pragma once
// What the detector suites share: one review time, day arithmetic on day strings, and a review input
// for one made-up app on a given day.
#include <QDateTime>
#include <QString>

#include "Services/Insights/InsightReview.h"
#include "platform/DayMath.h"

namespace orvtest {

inline const QDateTime kNow(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);

inline QString dayPlus(const QString& day, qint64 n) {
    return orv::DayMath::dayString(orv::DayMath::dayNumber(day) + n);
}

inline orv::InsightReviewInput inputFor(const QString& today) {
    orv::InsightReviewInput input;
    input.appID = QStringLiteral("1");
    input.appName = QStringLiteral("Demo");
    input.today = today;
    input.now = kNow;
    return input;
}

}  // namespace orvtest
