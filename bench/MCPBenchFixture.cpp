// Writes the MCP benchmark's data folder: one account, five apps with two years of daily figures,
// a timeline of events, a listing and saved reviews each, and other programs allowed to use the
// MCP server. Usage: mcp_bench_fixture <data folder>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>
#include <cstdio>

#include "Model/Listing/ListingSnapshot.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DayMath.h"
#include "Model/Reviews/ReviewsSnapshot.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"

namespace {

// App ids and the phase of each app's figures both follow from the index below this count: five
// apps get ids 1000001 to 1000005.
constexpr int kApps = 5;
// The days run from last - 729 to last, both included, so with the fixed last day 2025-03-01 the
// first day of figures is 2023-03-03.
constexpr int kDays = 730;

// The parent folders are made first because QFile creates a missing file but not the folder it
// lies in. Truncating lets a second run over the same folder replace the earlier contents instead
// of leaving an old tail.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mcp_bench_fixture <data folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(root);
    orv::NotificationCenter notifications;
    // Two stores share one root and one notification center, each opened in a different program
    // role. The account, settings and apps go through the application store, the metrics through
    // the agent store.
    orv::DataStore app(orv::DataStore::Program::application, root, notifications);
    orv::DataStore agent(orv::DataStore::Program::agent, root, notifications);

    orv::Account account;
    // A new id on each run. The apps below refer to the account by it, so it has to be set before
    // they are built.
    account.id = QUuid::createUuid();
    account.name = "Bench";
    account.issuerId = "issuer";
    account.keyId = "KEY1234567";
    account.vendorNumber = "8000001";
    app.addAccount(account);
    // The current settings are read, changed in one place and handed back, so the others keep the
    // values the store gave.
    orv::SyncSettings settings = app.settings();
    settings.allowExternalMCP = true;
    app.updateSettings(settings);

    // A fixed last day rather than today keeps the figures the same from run to run.
    const qint64 last = orv::DayMath::dayNumber("2025-03-01");
    const QDateTime stamp(QDate(2025, 3, 2), QTime(8, 0), Qt::UTC);
    for (int a = 0; a < kApps; ++a) {
        const QString id = QString::number(1000001 + a);
        orv::TrackedApp tracked;
        tracked.id = id;
        tracked.accountID = account.id;
        tracked.name = QStringLiteral("Bench App %1").arg(a + 1);
        tracked.currency = "USD";
        for (int e = 0; e < 24; ++e) {
            orv::AppEvent event;
            // Events lie 30 days apart. The first is at last - 730, one day before the first
            // figures; the last, e = 23, is at last - 730 + 690, or 40 days before the end.
            event.date = orv::DayMath::dayString(last - kDays + 30 * e);
            // Labels count up in tenths: e = 0 gives 1.0, e = 9 gives 1.9, e = 13 gives 2.3 and e
            // = 23 gives 3.3.
            event.label = QStringLiteral("%1.%2").arg(1 + e / 10).arg(e % 10);
            event.type = orv::EventType::version;
            event.platform = QStringLiteral("IOS");
            tracked.events.append(event);
        }
        app.addApp(tracked);

        orv::AppMetricsFile file;
        file.generatedAt = stamp;
        for (qint64 d = last - kDays + 1; d <= last; ++d) {
            orv::DailyMetrics day;
            // For a non-negative day number the remainder is 0 to 10, so wave lies between 1.0 and
            // 1.3 and impressions between 1000 and 1300. As 7 and 11 share no factor, the pattern
            // repeats only after 11 days; the app index shifts it, so apps differ on the same day.
            const double wave = 1.0 + 0.3 * double((d * 7 + a) % 11) / 10.0;
            day.setValue(1000 * wave, "impressions");
            day.setValue(800 * wave, "uniqueImpressions");
            day.setValue(300 * wave, "pageViews");
            day.setValue(40 * wave, "firstTimeDownloads");
            day.setValue(10 * wave, "redownloads");
            day.setValue(2, "restores");
            day.setValue(45 * wave, "units");
            day.setValue(120 * wave, "sales");
            day.setValue(84 * wave, "proceeds");
            day.setValue(6, "payingUsers");
            day.setValue(30 * wave, "installations");
            day.setValue(3, "deletions");
            day.setValue(1, "crashes");
            day.setValue(200 + double(d % 50), "activeSubscriptions");
            // Grows by one a day, from 501 on the first day to 1230 on the last, unlike the line
            // above, which falls back to 200 every 50 days.
            day.setValue(500 + double(d - last + kDays), "ratingCount");
            day.hasReportData = true;
            file.daily.insert_or_assign(orv::DayMath::dayString(d), day);
        }
        agent.setMetrics(file, id);

        orv::ListingSnapshot listing;
        listing.appID = id;
        listing.primaryLocale = "en-US";
        listing.fetchedAt = stamp;
        orv::ListingLocalization info;
        info.locale = "en-US";
        info.name = tracked.name;
        info.subtitle = "Benchmarks all day";
        listing.appInfo = {info};
        writeFile(root + "/listing/" + id + ".json", QJsonDocument(listing.toJson()).toJson());

        orv::ReviewsSnapshot reviews;
        reviews.appID = id;
        reviews.fetchedAt = stamp;
        for (int r = 0; r < 300; ++r) {
            orv::CustomerReview review;
            review.id = QStringLiteral("%1-%2").arg(id).arg(r);
            // Ratings cycle 1 to 5, so the 300 reviews hold 60 of each.
            review.rating = 1 + r % 5;
            review.title = "A title";
            review.body = "A review body of a few words, as customers write them.";
            // A remainder of 0 picks DEU, which gives 100 reviews DEU and 200 USA.
            review.territory = r % 3 ? "USA" : "DEU";
            // Each review is 7 hours older than the one before, so the list is newest first; r =
            // 299 is 2093 hours, about 87 days, before the stamp.
            review.createdDate = stamp.addSecs(-3600LL * 7 * r);
            reviews.reviews.append(review);
        }
        writeFile(root + "/reviews/" + id + ".json", QJsonDocument(reviews.toJson()).toJson());
    }
    return 0;
}
