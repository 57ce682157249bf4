#pragma once
// The demo app's customer reviews: twenty-two fixed samples (most in English, three in German,
// French and Japanese, on four platforms, some answered), dated relative to the current time. The
// Reviews tab and the insights that point at reviews ask it whenever the app is the demo app.
//
// No state; pure apart from reading the clock for the snapshot's fetch date; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "Model/Reviews/CustomerReview.h"
#include "Model/Reviews/ReviewsSnapshot.h"

namespace orv {

class DemoReviews {
public:
    DemoReviews() = delete;

    // The listing version a sample was written for.
    struct Version {
        const char* id;
        const char* string;
        const char* platform;
    };

    struct Sample {
        // Days before the current time the review was written.
        double daysAgo;
        int rating;
        const char* title;
        const char* body;
        Version version;
        const char* nickname;
        // ISO 3166-1 alpha-3.
        const char* territory;
        // The developer's answer; null for none.
        const char* response;
    };

    // The samples in table order; a review's number is its index here.
    static const QList<Sample>& samples();

    // The twenty-two reviews, newest first. Review i is written daysAgo days and i × 2,917 seconds
    // before `now`, so no two share a time of day; an answer is published a day and a half later.
    static QList<CustomerReview> reviews(const QDateTime& now);

    // The demo app's snapshot: the reviews for `now`, fetched at the demo listing's reference date of
    // today's UTC day in the system's time zone (the clock read afresh); nothing for any other app.
    static std::optional<ReviewsSnapshot> snapshot(const QString& appID, const QDateTime& now);
    // The same with the day and zone of the fetch date given.
    static std::optional<ReviewsSnapshot> snapshot(const QString& appID, const QDateTime& now,
                                                   const QDateTime& fetchClock, const QTimeZone& zone);
};

}  // namespace orv
