// The generated 400-day app with one episode planted per metric detector, served as App Store Connect
// analytics reports by the stand-in: a refresh asked for over the agent's socket syncs them through
// the real refresh scheduler and sync engine into analytics.sqlite and the metrics file, and the
// insight review that follows records each planted card once; a refresh a day later records none.
//
// The world's series become report rows: each day's total split by the breakdowns the world holds.
// Breakdowns of one metric along several dimensions are joined into rows whose sums along each
// dimension are the world's values (a dimension whose values add up to another total keeps its
// shares). Page views are left out: the standard report counts them as impressions as well, and no
// detector here reads them.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "Services/Formats/Gzip.h"
#include "Services/Sync/SegmentLoader.h"
#include "Services/Sync/SyncEngine.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "agent/AgentFixture.h"
#include "agent/AgentRefreshFollowUps.h"
#include "agent/InsightReviewer.h"
#include "agent/RefreshScheduler.h"
#include "agent/RefreshSchedulerFakes.h"
#include "agent/SyncEngineRunner.h"
#include "platform/JsonCoding.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/DataFileSupport.h"
#include "support/FakeASCServer.h"
#include "support/LocalHTTPServer.h"
#include "support/PlantedDetectorWorld.h"

namespace orvtest {
namespace {

const QString kToday = "2025-11-11";
constexpr int kDays = 400;

using Marginal = std::map<QString, double>;

// Rows of one day whose values add up to `total` and, along each dimension, to its marginal scaled to
// `total`: the marginals' running sums cut [0, total) into pieces, each piece one row naming the
// category each marginal holds there.
QList<std::pair<QStringList, double>> joinedRows(double total, const QList<Marginal>& marginals) {
    struct Cursor {
        std::vector<std::pair<QString, double>> pieces;
        size_t at = 0;
        double end = 0;  // where the current piece ends
    };
    std::vector<Cursor> cursors;
    for (const Marginal& marginal : marginals) {
        Cursor cursor;
        double sum = 0;
        for (const auto& [category, value] : marginal) sum += value;
        for (const auto& [category, value] : marginal)
            if (value > 0) cursor.pieces.emplace_back(category, sum > 0 ? value / sum * total : 0);
        if (cursor.pieces.empty()) return {};
        cursor.end = cursor.pieces.front().second;
        cursors.push_back(std::move(cursor));
    }
    QList<std::pair<QStringList, double>> rows;
    double done = 0;
    while (done < total * (1 - 1e-12)) {
        double next = total;
        for (const Cursor& c : cursors) next = std::min(next, c.end);
        QStringList categories;
        for (const Cursor& c : cursors) categories.append(c.pieces[c.at].first);
        if (next > done) rows.append({categories, next - done});
        done = next;
        for (Cursor& c : cursors)
            while (c.end <= done * (1 + 1e-12) && c.at + 1 < c.pieces.size())
                c.end += c.pieces[++c.at].second;
    }
    return rows;
}

QString number(double value) {
    return QString::number(value, 'f', 6);
}

// A daily value, whether its column is optional or not.
template <typename Column>
double valueOf(const Column& column) {
    if constexpr (requires { column.has_value(); })
        return column.value_or(0);
    else
        return double(column);
}

// The world's daily values and breakdowns as the report files of App Store Connect (name -> text).
std::map<QString, QByteArray> reportFiles(const orv::InsightReviewInput& world) {
    const auto breakdown = [&](const QString& report, const QString& day, const char* metric,
                               const char* dimension) {
        const auto file = world.breakdowns.find(report);
        if (file == world.breakdowns.end()) return Marginal{};
        const auto byDay = file->second.rows.find(day);
        if (byDay == file->second.rows.end()) return Marginal{};
        const auto byMetric = byDay->second.find(QLatin1String(metric));
        if (byMetric == byDay->second.end()) return Marginal{};
        const auto byDimension = byMetric->second.find(QLatin1String(dimension));
        return byDimension == byMetric->second.end() ? Marginal{} : byDimension->second;
    };
    const QString downloads = orv::firstTimeDownloadsReportName().value();
    const QString discovery = orv::impressionsReportName().value();
    const QString detailed = "App Store Discovery and Engagement Detailed";
    const QString sessions = orv::EngagementChangeDetector::sessionsReport;

    QStringList downloadRows{"Date\tDownload Type\tDevice\tTerritory\tCounts"};
    QStringList discoveryRows{"Date\tEvent\tSource Type\tDevice\tTerritory\tCounts\tUnique Counts"};
    QStringList referrerRows{"Date\tEvent\tSource Type\tSource Info\tCounts"};
    QStringList installRows{"Date\tEvent\tDownload Type\tCounts"};
    QStringList crashRows{"Date\tDevice\tCrashes\tUnique Devices"};
    QStringList sessionRows{"Date\tApp Version\tSessions\tTotal Session Duration\tUnique Devices"};
    for (const auto& [day, m] : world.daily) {
        for (const auto& [type, metric, total] :
             {std::tuple{"First-time download", "firstTimeDownloads", valueOf(m.firstTimeDownloads)},
              std::tuple{"Redownload", "redownloads", valueOf(m.redownloads)}}) {
            Marginal territories = breakdown(downloads, day, metric, "territory");
            if (territories.empty())
                territories = breakdown(downloads, day, "firstTimeDownloads", "territory");
            for (const auto& [categories, value] :
                 joinedRows(total, {breakdown(downloads, day, metric, "device"), territories}))
                downloadRows << QStringList{day, QString::fromLatin1(type), categories[0], categories[1],
                                            number(value)}
                                    .join('\t');
        }
        for (const auto& [categories, value] :
             joinedRows(valueOf(m.impressions), {breakdown(discovery, day, "impressions", "source"),
                                                 breakdown(discovery, day, "impressions", "device"),
                                                 breakdown(discovery, day, "impressions", "territory")}))
            discoveryRows << QStringList{day,
                                         QStringLiteral("Impression"),
                                         categories[0],
                                         categories[1],
                                         categories[2],
                                         number(value),
                                         QStringLiteral("0")}
                                 .join('\t');
        for (const auto& [source, value] : breakdown(discovery, day, "uniqueImpressions", "source"))
            discoveryRows << QStringList{day, "Impression", source, "iPhone", "US", "0", number(value)}.join(
                '\t');
        for (const auto& [app, value] : breakdown(detailed, day, "appReferrerImpressions", "sourceInfo"))
            referrerRows << QStringList{day, "Impression", "App Referrer", app, number(value)}.join('\t');
        installRows << QStringList{day, "Install", "First-time download",
                                   number(valueOf(m.installationsExcludingUpdates))}
                           .join('\t')
                    << QStringList{day, "Install", "Manual update",
                                   number(valueOf(m.installations) -
                                          valueOf(m.installationsExcludingUpdates))}
                           .join('\t')
                    << QStringList{day, "Delete", "", number(valueOf(m.deletions))}.join('\t');
        crashRows << QStringList{day, "iPhone", number(valueOf(m.crashes)),
                                 number(valueOf(m.crashingDevices))}
                         .join('\t');
        const auto byVersion = world.breakdowns.at(sessions).rows.at(day);
        for (const auto& [version, count] : byVersion.at("appStoreSessions").at("appVersion"))
            sessionRows << QStringList{day, version, number(count),
                                       number(
                                           byVersion.at("totalSessionDuration").at("appVersion").at(version)),
                                       number(byVersion.at("uniqueDevices").at("appVersion").at(version))}
                               .join('\t');
    }
    const auto text = [](const QStringList& rows) { return (rows.join('\n') + '\n').toUtf8(); };
    return {
        {downloads, text(downloadRows)},  {discovery, text(discoveryRows)},
        {detailed, text(referrerRows)},   {"App Store Installation and Deletion Standard", text(installRows)},
        {"App Crashes", text(crashRows)}, {sessions, text(sessionRows)}};
}

class PlantedInsightSync : public AgentFixture {
protected:
    void SetUp() override {
        world = orvtest::plantedDetectorWorld(kToday, kDays, false);
        orv::KeychainStore::apiKeys(keys).set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(accountID));
        startAgent({world.appID});
        // The app's name and release history as the user keeps them.
        QJsonObject config = QJsonDocument::fromJson(read("config.json")).object();
        QJsonArray apps = config["apps"].toArray();
        QJsonObject app = apps[0].toObject();
        QJsonArray events;
        for (const orv::AppEvent& event : world.events) events.append(event.toJson());
        app["name"] = world.appName;
        app["events"] = events;
        apps[0] = app;
        config["apps"] = apps;
        write("config.json", QJsonDocument(config).toJson());
        store->reloadConfig();
        // History already requested: the refresh goes straight to the sync.
        write("sync-state/" + world.appID + ".json",
              R"({"schemaVersion":1,"integrationErrors":{},"backfillRequestedAt":"2023-11-01T00:00:00Z"})");
        store->syncState().invalidate(world.appID);

        // The public App Store record: the Mac app's version 1.0, out three days ago.
        lookup.server().Get("/lookup", [this](const httplib::Request&, httplib::Response& r) {
            const QJsonObject entry{{"wrapperType", "software"},
                                    {"kind", "mac-software"},
                                    {"trackId", world.appID.toLongLong()},
                                    {"version", "1.0"},
                                    {"releaseDate", world.now.addDays(-3).toString(Qt::ISODate)}};
            r.set_content(QJsonDocument(QJsonObject{{"results", QJsonArray{entry}}}).toJson().toStdString(),
                          "application/json");
        });
        lookup.start();
        lookupBase =
            std::make_unique<ScopedEnv>("ORVENNA_APPSTORE_BASE_URL", lookup.url().toString().toUtf8());

        orv::InsightReviewer::Environment environment;
        environment.now = [this] { return reviewNow; };
        environment.reportInsights = [this](const orv::TrackedApp&, const QList<orv::Insight>& added) {
            reported += added.size();
        };
        reviewer = std::make_unique<orv::InsightReviewer>(*store, std::move(environment));
        followUps = std::make_unique<orv::AgentRefreshFollowUps>(
            orv::AgentRefreshFollowUps::Parts{nullptr, nullptr, nullptr, nullptr, reviewer.get()});
        engine = std::make_unique<orv::SyncEngine>(loader, [](double, const qsw::CancelToken&) {});
        runner = std::make_unique<orv::SyncEngineRunner>(*engine, orv::KeychainStore::apiKeys(keys), &gate);
        orv::RefreshScheduler::Options options;
        options.sync = runner.get();
        options.followUps = followUps.get();
        options.clock = &clock;
        scheduler = std::make_unique<orv::RefreshScheduler>(*store, center, std::move(options));
        backends.setRefreshScheduler(scheduler.get());
        client = connect();
        serveReports();
    }
    void TearDown() override { backends.setRefreshScheduler(nullptr); }

    // One ongoing request listing each report with one daily instance processed today, its one
    // segment holding every day.
    void serveReports() {
        const auto resource = FakeASCServer::resource;
        const std::string app = "/v1/apps/" + world.appID.toStdString();
        asc.set("GET", app + "/analyticsReportRequests",
                FakeASCServer::json(
                    200, FakeASCServer::page(
                             {resource("analyticsReportRequests", "req-1",
                                       {{"accessType", "ONGOING"}, {"stoppedDueToInactivity", false}})})));
        QJsonArray reports;
        int index = 0;
        for (const auto& [name, text] : reportFiles(world)) {
            const QString id = QStringLiteral("r%1").arg(++index);
            const QString instance = QStringLiteral("inst-%1").arg(index);
            reports.append(resource("analyticsReports", id, {{"name", name}}));
            asc.set(
                "GET", ("/v1/analyticsReports/" + id + "/instances").toStdString(),
                FakeASCServer::json(200, FakeASCServer::page({resource("analyticsReportInstances", instance,
                                                                       {{"processingDate", kToday}})})));
            const QByteArray body = orv::gzipped(text);
            const QString segment = "/segments/" + instance;
            asc.set(
                "GET", ("/v1/analyticsReportInstances/" + instance + "/segments").toStdString(),
                FakeASCServer::json(
                    200, FakeASCServer::page({resource(
                             "analyticsReportSegments", "s-" + instance,
                             {{"url", asc.nextLink(segment)},
                              {"checksum",
                               QString::fromLatin1(
                                   QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex())}})})));
            asc.set("GET", segment.toStdString(), FakeASCServer::bytes(200, body, "application/a-gzip"));
        }
        asc.set("GET", "/v1/analyticsReportRequests/req-1/reports",
                FakeASCServer::json(200, FakeASCServer::page(reports)));
    }

    QList<orv::Insight> refresh() {
        std::optional<orv::AgentSocketClient::Result> answer;
        QObject caller;
        client->request({orv::AgentProtocol::Op::refresh, {{"appID", world.appID}}}, 60000, &caller,
                        [&](const orv::AgentSocketClient::Result& r) { answer = r; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 60000));
        EXPECT_EQ(answer.value_or(orv::AgentSocketClient::Result{}).reply, QJsonValue())
            << log().toStdString();
        return orv::json::decodeDocument<orv::InsightsFile>(read("insights/" + world.appID + ".json"))
            .insights;
    }

    orv::InsightReviewInput world;
    FakeASCServer asc;
    ScopedEnv base{"ORVENNA_ASC_BASE_URL", asc.baseURL().toString().toUtf8()};
    LocalHTTPServer lookup;
    std::unique_ptr<ScopedEnv> lookupBase;
    std::shared_ptr<orv::KeychainMemoryBackend> keys = std::make_shared<orv::KeychainMemoryBackend>();
    ManualClock clock{QDateTime(QDate::fromString(kToday, Qt::ISODate), QTime(8, 0), Qt::UTC)};
    QDateTime reviewNow = clock.now();
    qsizetype reported = 0;
    orv::CurlSegmentLoader loader{5};
    std::unique_ptr<orv::InsightReviewer> reviewer;
    std::unique_ptr<orv::AgentRefreshFollowUps> followUps;
    std::unique_ptr<orv::SyncEngine> engine;
    std::unique_ptr<orv::SyncEngineRunner> runner;
    std::unique_ptr<orv::RefreshScheduler> scheduler;
    std::unique_ptr<orv::AgentSocketClient> client;
};

TEST_F(PlantedInsightSync, TheSyncedAppHoldsEachPlantedCardOnceAndADayLaterNothingNew) {
    const QList<orv::Insight> first = refresh();
    // The reports carried the world's days whole into the published metrics.
    store->invalidateCaches();
    const std::optional<orv::AppMetricsFile> published = store->metricsFile(world.appID);
    ASSERT_TRUE(published) << log().toStdString();
    ASSERT_EQ(published->daily.size(), world.daily.size());
    for (const auto& [day, m] : world.daily) {
        const orv::DailyMetrics& synced = published->daily.at(day);
        for (const auto& [name, expected, got] :
             {std::tuple{"firstTimeDownloads", valueOf(m.firstTimeDownloads),
                         valueOf(synced.firstTimeDownloads)},
              std::tuple{"redownloads", valueOf(m.redownloads), valueOf(synced.redownloads)},
              std::tuple{"impressions", valueOf(m.impressions), valueOf(synced.impressions)},
              std::tuple{"uniqueImpressions", valueOf(m.uniqueImpressions),
                         valueOf(synced.uniqueImpressions)},
              std::tuple{"deletions", valueOf(m.deletions), valueOf(synced.deletions)},
              std::tuple{"crashingDevices", valueOf(m.crashingDevices), valueOf(synced.crashingDevices)},
              std::tuple{"totalSessionDuration", valueOf(m.totalSessionDuration),
                         valueOf(synced.totalSessionDuration)}})
            ASSERT_NEAR(got, expected, 1e-3 * std::max(1.0, expected)) << name << " on " << day.toStdString();
    }

    QStringList told;
    for (const orv::Insight& insight : first)
        told << insight.rawKind + " " + insight.day + " " + insight.title;
    // Only the analytics reports (page views apart) are served here.
    QList<PlantedCard> served;
    for (const PlantedCard& card : plantedCards(kToday, kDays))
        if (card.feed == PlantedFeed::analytics) served.append(card);
    for (const PlantedCard& card : served) {
        const auto found = std::count_if(first.begin(), first.end(), [&](const orv::Insight& i) {
            return i.rawKind == card.kind && i.title == card.title;
        });
        EXPECT_EQ(found, 1) << card.kind << "\n" << told.join("\n").toStdString() << log().toStdString();
    }
    const qsizetype afterFirst = reported;
    EXPECT_GE(afterFirst, served.size());

    reviewNow = reviewNow.addDays(1);
    const QList<orv::Insight> next = refresh();
    EXPECT_EQ(reported, afterFirst);
    EXPECT_EQ(next.size(), first.size());
}

}  // namespace
}  // namespace orvtest
