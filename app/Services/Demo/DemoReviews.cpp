// The demo reviews' samples and records.
#include "app/Services/Demo/DemoReviews.h"

#include <algorithm>
#include <cmath>

#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoListing.h"

namespace orv {

namespace {

// Spreads the samples over the times of day.
constexpr qint64 secondsPerIndex = 2917;
// An answer is published a day and a half after its review.
constexpr qint64 responseDelaySeconds = 129600;

// The iOS samples up to 13 days old name this version and those from 19 days on name 4.1, so a
// review's date agrees with the version it was written for. The Mac samples in the table do the
// same, with 2.1 at 6 days and 2.0 at 31. Nothing in the code checks this, so keep it in mind when
// adding or redating a sample.
constexpr DemoReviews::Version ios42{"demo-4.2", "4.2", "IOS"};
constexpr DemoReviews::Version ios41{"demo-4.1", "4.1", "IOS"};

}  // namespace

// The table is built on the first call and shared afterwards; C++ runs the initialisation of a
// local static once even when several threads arrive together. Samples hold pointers to string
// literals, which live as long as the program, so copying a sample does not copy its text.
const QList<DemoReviews::Sample>& DemoReviews::samples() {
    // A row's position is part of its identity: reviews() turns it into the ids and into extra
    // seconds of age. Inserting a row in the middle would renumber and shift the reviews after it,
    // while a row added at the end leaves the others as they are. Rows need not be in order of
    // age, since reviews() sorts them: the 0.8-day sample stands fifth, after one of 2.6 days.
    static const QList<Sample> table{
        {0.4, 5, "Finally, a starter schedule that works",
         "I’ve killed three starters. Levenry’s feeding reminders kept this one alive for a month and my "
         "first loaf had real ear. The timeline view is brilliant.",
         ios42, "crumbshot_kate", "USA", nullptr},
        {1.2, 5, "Best baking app, full stop",
         "Scaling a recipe from one loaf to four used to mean a spreadsheet. Now it’s one tap, and the "
         "hydration stays right.",
         ios42, "Levain Vizuv", "GBR", nullptr},
        {2, 2, "Timers stopped after the update",
         "Since 4.2 my bulk fermentation timer doesn’t alert when the phone is locked. Missed my stretch "
         "and folds twice this week.",
         ios42, "overproofed", "CAN",
         "Sorry about that! We found the cause and a fix is in review now. In the meantime, turning on "
         "Time Sensitive notifications for Levenry in Settings brings the alerts back."},
        {2.6, 1, "Crashes when I add a photo",
         "Every time I attach a crumb shot to a bake, the app closes. Tried three times tonight.", ios42,
         "openCrumbOnly", "USA", nullptr},
        {0.8, 5, "Wunderbar",
         "Endlich eine App, die Roggensauerteig ernst nimmt. Die Rezepte sind ausgezeichnet.", ios42,
         "Brotliebe", "DEU", nullptr},
        {4.1, 4, "Great, wish it had metric cups",
         "Love the planner. I’d give five stars if I could switch between grams and Australian cup "
         "measures per recipe.",
         ios42, "sydneysourdough", "AUS", "Thanks! Per-recipe units are on our list for the next release."},
        {5.4, 2, "Reminders come at the wrong time",
         "I’m in Arizona and the feeding reminders are an hour off since the update. Had to set alarms "
         "myself.",
         ios42, "desertdough", "USA", nullptr},
        {6,
         5,
         "Perfect on the big screen",
         "I keep the recipe open on my Mac while I bake. Ingredients are easy to read from across the "
         "counter.",
         {"demo-mac-2.1", "2.1", "MAC_OS"},
         "macbaker",
         "USA",
         nullptr},
        {7.3, 5, "My weekend ritual",
         "Plan Friday night, mix Saturday morning, bake Sunday. Levenry schedules the whole thing "
         "backward from when I want to eat.",
         ios42, "SundayLoaf", "USA", nullptr},
        {9, 3, "Good but crowded",
         "Lots of features, but the recipe screen feels busy on my small phone. Took a while to find the "
         "journal.",
         ios42, "jt in denver", "USA", nullptr},
        {11.5, 5, "Très bien fait",
         "Les recettes sont claires et le minuteur est parfait pour la pâte. Je recommande.", ios42,
         "boulanger_amateur", "FRA", nullptr},
        {13, 1, "Lost my journal", "After reinstalling, all my bake notes were gone. Two years of notes.",
         ios42, "dmitri.b", "USA",
         "We’re so sorry. Your journal is stored in iCloud — please sign in with the same Apple Account "
         "and open Settings › Sync. If it’s still missing, write to us from Help and we’ll restore it "
         "with you."},
        {16,
         5,
         "Kitchen TV hero",
         "Having the timer up on the Apple TV while my hands are covered in dough is a game changer.",
         {"demo-tv-1.2", "1.2", "TV_OS"},
         "flourhands",
         "USA",
         nullptr},
        {19, 4, "Solid", "Does everything I need. The bread calculator alone is worth it.", ios41, "Ana P.",
         "MEX", nullptr},
        {23, 5, "Taught me to bake",
         "Started from zero in January. The beginner path walks you through each step with photos. My "
         "family now expects bread every week.",
         ios41, "newbaker2026", "USA", nullptr},
        {27, 5, "Beautiful app",
         "Thoughtfully designed and clearly made by someone who bakes. Syncs perfectly between my iPad "
         "and iPhone.",
         ios41, "ryebread", "NLD", nullptr},
        {31,
         4,
         "Nice on Mac",
         "Works well. Would love keyboard shortcuts for the timers.",
         {"demo-mac-2.0", "2.0", "MAC_OS"},
         "keyboardcook",
         "GBR",
         "Great idea — ⌘T now starts the next timer in Levenry 2.1."},
        {36,
         5,
         "Magical in Vision Pro",
         "Pinning the timers above the oven sounds silly until you try it.",
         {"demo-vision-1.1", "1.1", "VISION_OS"},
         "spatialcrumb",
         "USA",
         nullptr},
        {42, 2, "Subscription is steep",
         "The free recipes are good but most of the good stuff is behind the subscription.", ios41,
         "budgetbaker", "USA",
         "Thanks for the honest feedback. Every recipe and the planner are free; the subscription adds "
         "sync and the advanced calculator. We’ve just added a lifetime option too."},
        {49, 5, "素晴らしい", "パン作りがとても楽しくなりました。タイマーが便利です。", ios41, "pan_suki",
         "JPN", nullptr},
        {57, 5, "Accurate hydration math",
         "As a professional baker I checked the formulas. They’re right, including the levain "
         "contribution.",
         ios41, "Chef Riviz", "ESP", nullptr},
        {66, 4, "Very helpful",
         "I use this every time I bake sourdough. A widget for the active timer would be perfect.", ios41,
         "Pelmond", "USA", nullptr},
    };
    return table;
}

// Builds new records from the table on each call. The texts, ratings and ids are fixed and the
// dates are offsets from `now`, so the same instant gives the same list again.
QList<CustomerReview> DemoReviews::reviews(const QDateTime& now) {
    QList<CustomerReview> list;
    const QList<Sample>& table = samples();
    for (qsizetype i = 0; i < table.size(); ++i) {
        const Sample& sample = table[i];
        CustomerReview review;
        // The number is taken before the sort below, so it follows the table and not the place in
        // the result: demo-review-4, 0.8 days old, comes second in the list but keeps its 4.
        review.id = QStringLiteral("demo-review-") + QString::number(i);
        review.rating = sample.rating;
        // Titles, bodies, nicknames and answers are decoded as UTF-8 because the table holds
        // accents, typographic quotes and Japanese. The codes and version strings further down are
        // plain ASCII, for which Latin-1 is enough.
        review.title = QString::fromUtf8(sample.title);
        review.body = QString::fromUtf8(sample.body);
        review.reviewerNickname = QString::fromUtf8(sample.nickname);
        // Fractions such as 0.8 have no exact binary form, so the product is rounded to the
        // nearest second and not cut off. Sample 4 gives 0.8 × 86,400 = 69,120 seconds plus 4 ×
        // 2,917 = 11,668, so it is dated 80,788 seconds before `now`.
        const qint64 secondsAgo =
            std::llround(sample.daysAgo * DemoData::secondsPerDay) + i * secondsPerIndex;
        review.createdDate = now.addSecs(-secondsAgo);
        review.territory = QString::fromLatin1(sample.territory);
        review.versionID = QString::fromLatin1(sample.version.id);
        review.versionString = QString::fromLatin1(sample.version.string);
        review.platform = QString::fromLatin1(sample.version.platform);
        // A null pointer means no answer, and the review's response then stays as the record was
        // constructed. An empty string would still count as an answer.
        if (sample.response) {
            CustomerReview::Response response;
            response.id = QStringLiteral("demo-response-") + QString::number(i);
            response.body = QString::fromUtf8(sample.response);
            // The answer's date counts from the review, not from `now`, so an answered sample has
            // to be older than a day and a half or its answer would lie in the future. The
            // youngest answered one, sample 2, is 178,634 seconds old, which puts its answer
            // 49,034 seconds before `now`.
            response.lastModifiedDate = review.createdDate.addSecs(responseDelaySeconds);
            response.state = QStringLiteral("PUBLISHED");
            review.response = response;
        }
        list.append(review);
    }
    // The table is only roughly in order of age and the index offset moves dates further, so the
    // order has to come from the final dates. The comparison is strict, as the sort requires, and
    // equal dates would keep table order.
    std::stable_sort(list.begin(), list.end(), [](const CustomerReview& a, const CustomerReview& b) {
        return a.createdDate > b.createdDate;
    });
    return list;
}

std::optional<ReviewsSnapshot> DemoReviews::snapshot(const QString& appID, const QDateTime& now) {
    // The clock read here affects only the fetch date; the reviews are still dated from the
    // caller's `now`. Passing the clock and zone to the other overload gives repeatable results.
    return snapshot(appID, now, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
}

std::optional<ReviewsSnapshot> DemoReviews::snapshot(const QString& appID, const QDateTime& now,
                                                     const QDateTime& fetchClock, const QTimeZone& zone) {
    // The identifier is checked before any record is built, so asking for another app costs one
    // comparison.
    if (appID != DemoData::appID) return std::nullopt;
    ReviewsSnapshot s;
    s.appID = DemoData::appID;
    s.reviews = reviews(now);
    // Only the UTC day of the fetch clock is handed on, so its time of day has no influence on the
    // fetch date. `now` plays no part here either.
    s.fetchedAt = DemoListing::referenceDate(DemoData::utcDay(fetchClock), zone);
    return s;
}

}  // namespace orv
