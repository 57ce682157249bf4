#pragma once
// One generated app for the metric detectors: years of flat daily metrics and breakdowns (downloads,
// impressions by source, 60 territories, devices, app versions, sessions, crashes, installations,
// ratings, sales), version events, reviews, optional sales-report days, and one episode planted for
// each detector of downloads, traffic, engagement, ratings, reviews and revenue, dated against `today`. The
// test suite checks each planted card; the detectors benchmark times the registry over the same input.
#include <QStringList>
#include <cmath>

#include "Catalog/ReportSpec.h"
#include "Services/Insights/EngagementChangeDetector.h"
#include "Services/Insights/InsightReviewInput.h"
#include "Services/Insights/MetricReportNames.h"
#include "platform/DayMath.h"

namespace orvtest {

// What a planted card is told from, for the tests that hand the world over only in part: the analytics
// reports (page views apart), the page views, the sales, the ratings, the reviews.
enum class PlantedFeed { analytics, pageViews, sales, ratings, reviews };

// The cards the world plants: kind and title (the launch's title names no app; the others do not
// depend on it), and what each is told from.
struct PlantedCard {
    const char* kind;
    const char* title;
    PlantedFeed feed = PlantedFeed::analytics;
};

// `days`: the history's length; one that begins after 2024-01-01 makes the record month a lifetime one.
inline QList<PlantedCard> plantedCards(const QString& today, int days) {
    const bool lifetime =
        orv::DayMath::dayString(orv::DayMath::dayNumber(today) - days) > QLatin1String("2024-01-01");
    return {
        {"appStoreLaunch", "Your app is live on the App Store!"},
        {"downloadsMilestone", "You passed 250,000 downloads"},
        {"weeklyDownloadGrowth", "Downloads grew for 4 straight weeks"},
        {"bestDownloadDayInMonths", "Your best download day in eight months"},
        {"bestDownloadMonth", lifetime ? "Your best month ever!" : "Your best month on record"},
        {"appFeatured", "Your app was featured!"},
        {"featuringEnded", "Your App Store feature has ended"},
        {"pressCoverage", "Something published about Levain took off"},
        {"appReferralSurge", "Bake Club sent Levain more traffic"},
        {"searchImpressionsDropped", "App Store search visibility dropped"},
        {"impressionsDropped", "Fewer people are seeing your app"},
        {"downloadsDropped", "Downloads dropped"},
        // The same fall on steady page views.
        {"conversionRateDropped", "Page conversion rate dropped", PlantedFeed::pageViews},
        // Browse's unique impressions fall from 50 to 30 days ago while its page views hold, and come back.
        {"sourceTapThroughRose", "Browse TTR rose while traffic weakened", PlantedFeed::pageViews},
        {"sourceTapThroughDropped", "Browse TTR fell", PlantedFeed::pageViews},
        {"firstCountryDownload", "Your first download from the Netherlands!"},
        {"newTerritory", "Your app is catching on in the Netherlands"},
        {"territoryWentQuiet", "Downloads in Sweden stopped, then resumed"},
        {"deletionsSurged", "Deletions increased"},
        {"crashingDevicesIncreased", "More devices are crashing"},
        {"deviceDownloadsDropped", "iPad downloads have stopped"},
        {"engagementChangedAfterVersion", "Time in app fell after version 3.0"},
        {"averageRatingReached", "Your average rating reached 4.5 stars", PlantedFeed::ratings},
        {"ratingsDroppedAfterVersion", "Version 3.0 is getting lower-rated reviews", PlantedFeed::reviews},
        {"lowStarReviewWave", "A wave of 1\u20132\u2605 reviews", PlantedFeed::reviews},
        {"lowStarReviewsUnanswered", "3 low-star reviews are waiting for a reply", PlantedFeed::reviews},
        {"refundsSpiked", "Refunds increased", PlantedFeed::sales},
        {"commissionRateChanged", "Revenue share increased", PlantedFeed::sales},
        {"bestRevenueMonth", lifetime ? "Your best revenue month ever!" : "Your best revenue month on record",
         PlantedFeed::sales},
    };
}

// The world as of `today` ("yyyy-MM-dd", a Tuesday keeps the weeks as planned), `days` days of
// history ending yesterday.
inline orv::InsightReviewInput plantedDetectorWorld(const QString& today, int days, bool withSalesDays) {
    using namespace orv;
    const qint64 t = DayMath::dayNumber(today);
    const auto dayOf = [&](qint64 ago) { return DayMath::dayString(t - ago); };
    InsightReviewInput input;
    input.appID = QStringLiteral("6400000001");
    input.appName = QStringLiteral("Levain");
    input.today = today;
    input.now = QDateTime(QDate::fromString(today, Qt::ISODate), QTime(8, 0), Qt::UTC);
    input.hasCompleteDownloadHistory = true;
    input.hasCompleteSalesHistory = true;

    // Downloads relative to a base level: a fall 58 to 44 days ago, four growing weeks ending the
    // Sunday before today, a record day 5 days ago.
    const qint64 monday = t - DayMath::daysSinceMonday(t);
    const auto level = [&](qint64 ago) {
        const qint64 d = t - ago;
        if (ago >= 44 && ago <= 58) return 0.4;
        if (ago == 5) return 3.0;
        const qint64 weeksBefore = (monday - d + 6) / 7;  // 1 for last week
        if (d < monday && weeksBefore >= 1 && weeksBefore <= 4)
            return 1.0 + 0.05 * static_cast<double>(5 - weeksBefore);
        return 1.0;
    };
    // The base level that makes the running total reach 250,000 fifteen days ago.
    double before = 0;
    for (qint64 ago = days; ago > 15; --ago) before += level(ago);
    const double base = 250000 / (before + 0.5 * level(15));

    const QString downloadsReport = firstTimeDownloadsReportName().value();
    const QString impressionsReport = impressionsReportName().value();
    BreakdownFile downloads;
    downloads.dimensions = {QStringLiteral("device"), QStringLiteral("territory")};
    BreakdownFile impressions;
    impressions.dimensions = {QStringLiteral("device"), QStringLiteral("source"),
                              QStringLiteral("territory")};
    BreakdownFile attribution;
    attribution.dimensions = {QStringLiteral("sourceInfo")};
    BreakdownFile sessions;
    sessions.dimensions = {QStringLiteral("appVersion")};
    static const QStringList territories = [] {
        QStringList codes;
        for (const char* code :
             {"US", "GB", "DE", "FR", "IT", "ES", "CA", "AU", "JP", "KR", "CN", "BR", "MX", "IN", "RU",
              "SE", "NO", "DK", "FI", "PL", "CZ", "AT", "CH", "BE", "IE", "PT", "GR", "TR", "IL", "AE",
              "SA", "EG", "ZA", "NG", "KE", "AR", "CL", "CO", "PE", "NZ", "SG", "MY", "TH", "VN", "ID",
              "PH", "HK", "TW", "UA", "RO", "HU", "SK", "SI", "HR", "BG", "LT", "LV", "EE", "IS"})
            codes.append(QString::fromLatin1(code));
        return codes;
    }();

    const qint64 release = 35;  // version 3.0, days ago
    const auto proceedsOf = [](qint64 ago) { return ago <= 60 ? 8.5 : 7.0; };
    for (qint64 ago = days; ago >= 1; --ago) {
        const QString day = dayOf(ago);
        const double downloadsToday = base * level(ago);
        DailyMetrics m;
        m.firstTimeDownloads = 0.7 * downloadsToday;
        m.redownloads = 0.3 * downloadsToday;
        m.installationsExcludingUpdates = 0.8 * base;
        m.installations = 1.2 * base;
        m.deletions = (ago <= 40 && ago >= 27 ? 0.16 : 0.04) * base;
        m.uniqueDevices = 500;
        m.appStoreSessions = 1000;
        m.totalSessionDuration = 500.0 * (ago <= release - 7 ? 100 : 180);
        m.crashes = 12;
        m.crashingDevices = ago == 15 || ago == 14 ? 40 : 5;
        // Sales: $10 a day keeping 70% until 60 days ago, 85% since (the October after it a record
        // month); a week of refunds 10 to 4 days ago.
        m.units = 3;
        m.sales = 10;
        m.proceeds = proceedsOf(ago);
        m.refunds = ago <= 10 && ago >= 8 ? 2 : 0;
        m.refundedSales = m.refunds * 3.33;
        // Ratings: a steady count, the worldwide average above 4.5 for the last 13 days.
        m.ratingCount = 5000;
        input.ratingAverages[day] = ago <= 13 ? 4.6 : 4.3;

        // Impressions by source: a search drop 28 days ago, a feature 20 days ago, a web spike 12 days
        // ago, app referrals 25 days ago; unique impressions lose browse from 50 to 30 days ago.
        std::map<QString, double> bySource = {{"App Store search", 3000},
                                              {"App Store browse", 2000},
                                              {"App referrer", 50},
                                              {"Web referrer", 20},
                                              {"Unavailable", 100}};
        if (ago == 28) bySource["App Store search"] = 1500;
        if (ago == 27) bySource["App Store search"] = 1600;
        if (ago == 26) bySource["App Store search"] = 2000;
        if (ago == 20) bySource["App Store browse"] = 12000;
        if (ago == 19) bySource["App Store browse"] = 8000;
        if (ago == 12) bySource["Web referrer"] = 200;
        if (ago == 25) bySource["App referrer"] = 600;
        if (ago == 24) bySource["App referrer"] = 400;
        std::map<QString, double> uniqueBySource = {{"App Store search", 2000},
                                                    {"App Store browse", ago <= 50 && ago >= 30 ? 300 : 1500},
                                                    {"App referrer", 40},
                                                    {"Web referrer", 15}};
        double unique = 0;
        for (const auto& [source, value] : uniqueBySource) {
            impressions.rows[day][QStringLiteral("uniqueImpressions")][QStringLiteral("source")][source] =
                value;
            unique += value;
        }
        double allImpressions = 0;
        for (const auto& [source, value] : bySource) {
            impressions.rows[day][QStringLiteral("impressions")][QStringLiteral("source")][source] = value;
            impressions.rows[day][QStringLiteral("pageViews")][QStringLiteral("source")][source] =
                0.2 * value;
            allImpressions += value;
        }
        m.impressions = allImpressions;
        m.uniqueImpressions = unique;
        m.pageViews = 0.2 * allImpressions;

        // Territories: 59 from the start, the Netherlands from 8 days ago, none from Sweden from 20 to 14
        // days ago; the feature mostly in Britain.
        for (qsizetype k = 0; k < territories.size(); ++k) {
            const QString& code = territories[k];
            impressions.rows[day][QStringLiteral("impressions")][QStringLiteral("territory")][code] =
                100 + (code == QLatin1String("GB") && (ago == 20 || ago == 19) ? 9000 : 0);
            downloads.rows[day][QStringLiteral("firstTimeDownloads")][QStringLiteral("territory")][code] =
                code != QLatin1String("SE") ? m.firstTimeDownloads / static_cast<double>(territories.size())
                : ago <= 20 && ago >= 14    ? 0
                                            : 5;
        }
        if (ago <= 8)
            downloads.rows[day][QStringLiteral("firstTimeDownloads")][QStringLiteral("territory")]["NL"] = 3;

        // Devices: iPad downloads stop 30 days ago; its impressions hold.
        const bool iPadStopped = ago <= 30;
        downloads.rows[day][QStringLiteral("firstTimeDownloads")][QStringLiteral("device")]["iPhone"] =
            0.6 * m.firstTimeDownloads;
        downloads.rows[day][QStringLiteral("firstTimeDownloads")][QStringLiteral("device")]["iPad"] =
            iPadStopped ? 0 : 0.4 * m.firstTimeDownloads;
        downloads.rows[day][QStringLiteral("redownloads")][QStringLiteral("device")]["iPhone"] =
            0.6 * m.redownloads;
        downloads.rows[day][QStringLiteral("redownloads")][QStringLiteral("device")]["iPad"] =
            iPadStopped ? 0 : 0.4 * m.redownloads;
        impressions.rows[day][QStringLiteral("impressions")][QStringLiteral("device")]["iPhone"] =
            0.6 * allImpressions;
        impressions.rows[day][QStringLiteral("impressions")][QStringLiteral("device")]["iPad"] =
            0.4 * allImpressions;

        // App referral attribution: Bake Club sent most of the surge.
        std::map<QString, double> apps = {{"Bake Club", 30}, {"Flour Power", 20}};
        if (ago == 25) apps = {{"Bake Club", 530}, {"Flour Power", 70}};
        if (ago == 24) apps = {{"Bake Club", 330}, {"Flour Power", 70}};
        for (const auto& [name, value] : apps)
            attribution
                .rows[day][QStringLiteral("appReferrerImpressions")][QStringLiteral("sourceInfo")][name] =
                value;

        // Sessions by version: 2.9 until the release, 3.0 from it.
        const QString version = ago <= release ? QStringLiteral("3.0") : QStringLiteral("2.9");
        auto& byMetric = sessions.rows[day];
        byMetric[QStringLiteral("uniqueDevices")][QStringLiteral("appVersion")][version] = *m.uniqueDevices;
        byMetric[QStringLiteral("appStoreSessions")][QStringLiteral("appVersion")][version] =
            *m.appStoreSessions;
        byMetric[QStringLiteral("totalSessionDuration")][QStringLiteral("appVersion")][version] =
            *m.totalSessionDuration;

        input.daily.emplace_hint(input.daily.end(), day, std::move(m));
    }
    input.breakdowns[downloadsReport] = std::move(downloads);
    input.breakdowns[impressionsReport] = std::move(impressions);
    input.breakdowns[QStringLiteral("App Store Discovery and Engagement Detailed")] = std::move(attribution);
    input.breakdowns[EngagementChangeDetector::sessionsReport] = std::move(sessions);

    // Forty earlier releases, one every 40 days before the last one; version 3.0 35 days ago.
    for (int k = 40; k >= 1; --k) {
        AppEvent event;
        event.date = dayOf(release + 45 + 40 * (k - 1));
        event.label = QStringLiteral("2.%1").arg(40 - k);
        event.type = EventType::version;
        event.origin = EventOrigin::versionHistory;
        input.events.append(event);
    }
    AppEvent latest;
    latest.date = dayOf(release);
    latest.label = QStringLiteral("3.0");
    latest.type = EventType::version;
    input.events.append(latest);

    // The Mac app's first version went live three days ago.
    input.appStoreListing =
        AppStoreListing{QStringLiteral("1.0"), input.now.addDays(-3), QStringLiteral("MAC_OS")};

    // Reviews: version 2.9 well rated over the year before 3.0 (two of them 1-star); six 1-star reviews of
    // 3.0 from 20 to 15 days ago, three of them answered. Read in full an hour ago.
    ReviewsSnapshot reviews;
    reviews.appID = input.appID;
    reviews.fetchedAt = input.now.addSecs(-3600);
    reviews.fullReadAt = reviews.fetchedAt;
    const auto review = [&](int k, qint64 ago, int rating, const QByteArray& version) {
        CustomerReview r;
        r.id = QStringLiteral("review-%1").arg(k);
        r.rating = rating;
        r.createdDate = input.now.addDays(-ago);
        r.territory = QStringLiteral("US");
        r.versionString = QString::fromLatin1(version);
        r.platform = QStringLiteral("IOS");
        return r;
    };
    for (int k = 0; k < 20; ++k)
        reviews.reviews.append(review(k, release + 10 + 15 * k, k < 2 ? 1 : 5, "2.9"));
    for (int k = 0; k < 6; ++k) {
        CustomerReview r = review(20 + k, 20 - k, 1, "3.0");
        if (k % 2)
            r.response = CustomerReview::Response{QStringLiteral("reply-%1").arg(k), QStringLiteral("Thanks"),
                                                  std::nullopt, QStringLiteral("PUBLISHED")};
        reviews.reviews.append(r);
    }
    // Two 5-star reviews a day (none every fifth day) up to 46 days ago, on the version of their day: about
    // 3,000 over five years.
    for (qint64 ago = days; ago >= 46; --ago) {
        if (ago % 5 == 0) continue;
        const qint64 k =
            ago <= 80 ? 1 : (ago - 81) / 40 + 2;  // the release of that day, 1 the latest before 3.0
        const QByteArray version = k > 40 ? QByteArray("1.0") : QByteArray("2.") + QByteArray::number(40 - k);
        for (int n = 0; n < 2; ++n)
            reviews.reviews.append(review(1000 + 2 * static_cast<int>(ago) + n, ago, 5, version));
    }
    input.reviews = std::move(reviews);

    if (withSalesDays) {
        auto sales = std::make_shared<SalesMetricsFile::Days>();
        for (qint64 ago = days; ago >= 1; --ago) {
            SalesReportDay day;
            day.metrics[DailyMetric::units] = 3;
            day.metrics[DailyMetric::proceeds] = proceedsOf(ago);
            (*sales)[dayOf(ago)] = std::move(day);
        }
        input.salesReportDays = std::move(sales);
        input.salesReportsComplete = true;
    }
    return input;
}

}  // namespace orvtest
