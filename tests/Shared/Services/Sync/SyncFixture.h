/*
 * Lets a test run a real SyncEngine from end to end and look at what it leaves on disk. SetUp has
 * to run first: it points the client's base address at the server, derives the cache folder and
 * builds the engine that job() supplies with work. A test scripts the chain from request to report
 * to instance to segment, where the id used at one level forms the address of the next, so the ids
 * must agree. It then runs the engine on job() and checks the cache files, the day totals, and the
 * waits and progress collected here.
 */
#pragma once
// One app synced against the fake App Store Connect server into a real analytics.sqlite in a
// temporary data folder: report requests, reports, instances and segments scripted on the server,
// segment bodies served as gzip from loopback, back-off waits recorded instead of slept.
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <memory>

#include "../ASC/ASCClientFixture.h"
#include "Services/Formats/Gzip.h"
#include "Services/Sync/SyncEngine.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

namespace orvtest {

class SyncFixture : public ASCClientFixture {
public:
    FakeASCServer& fake() { return server; }

    void SetUp() override {
        ASCClientFixture::SetUp();
        // Kept in a member so that the override lasts through the test body; a local would end
        // together with SetUp.
        env = std::make_unique<ScopedEnv>("ORVENNA_ASC_BASE_URL", server.baseURL().toEncoded());
        paths = std::make_unique<orv::DataPaths>(root.path());
        cacheDir = orv::SyncEngine::cacheFolder(*paths, appID);
        // The wait function only notes the seconds, so a test can check the back-off steps without
        // spending the time.
        engine = std::make_unique<orv::SyncEngine>(
            loader, [this](double seconds, const qsw::CancelToken&) { segmentWaits.push_back(seconds); });
    }

    // The job holds plain pointers to this fixture's client and gate, and its progress callback
    // captures the fixture, so it must not outlive the test. Repeated calls share one cache
    // folder, which lets a second sync run on top of the first.
    orv::SyncEngine::Job job() {
        orv::SyncEngine::Job made(cacheDir);
        made.appID = appID;
        made.interface = client.get();
        made.weeksBack = 52;
        // With a fixed clock, scripted dates keep their distance from "now" on whatever day the
        // test runs.
        made.now = QDateTime::fromSecsSinceEpoch(qint64(now), Qt::UTC);  // 2023-11-14
        made.gate = &gate;
        made.onProgress = [this](const orv::SyncEngine::Progress& progress) {
            progressSeen.push_back(progress);
        };
        return made;
    }

    static QJsonObject request(const QString& id, const QString& accessType, bool stopped = false) {
        return FakeASCServer::resource(QStringLiteral("analyticsReportRequests"), id,
                                       {{QStringLiteral("accessType"), accessType},
                                        {QStringLiteral("stoppedDueToInactivity"), stopped}});
    }
    static QJsonObject report(const QString& id, const QString& name) {
        return FakeASCServer::resource(QStringLiteral("analyticsReports"), id,
                                       {{QStringLiteral("name"), name}});
    }
    static QJsonObject instance(const QString& id, const QString& date) {
        return FakeASCServer::resource(QStringLiteral("analyticsReportInstances"), id,
                                       {{QStringLiteral("processingDate"), date}});
    }

    void scriptRequests(const QJsonArray& requests) {
        server.set("GET", "/v1/apps/" + appID.toStdString() + "/analyticsReportRequests",
                   FakeASCServer::json(200, FakeASCServer::page(requests)));
    }
    // The requestID has to be one listed through scriptRequests, or the sync has no reason to ask
    // for this address.
    void scriptReports(const QString& requestID, const QJsonArray& reports) {
        server.set("GET", "/v1/analyticsReportRequests/" + requestID.toStdString() + "/reports",
                   FakeASCServer::json(200, FakeASCServer::page(reports)));
    }
    void scriptInstances(const QString& reportID, const QJsonArray& instances) {
        server.set("GET", "/v1/analyticsReports/" + reportID.toStdString() + "/instances",
                   FakeASCServer::json(200, FakeASCServer::page(instances)));
    }
    // One segment per instance at /segments/<instance id>, with its MD5 listed.
    void scriptSegment(const QString& instanceID, const QByteArray& text,
                       std::optional<QByteArray> checksum = {}) {
        // The default checksum is computed over the compressed bytes, because hashing happens
        // after this call.
        scriptSegmentBody(instanceID, orv::gzipped(text), checksum);
    }
    // The segment served with exactly these bytes (its MD5 listed unless `checksum` is given).
    void scriptSegmentBody(const QString& instanceID, const QByteArray& body,
                           std::optional<QByteArray> checksum = {}) {
        const std::string path = "/segments/" + instanceID.toStdString();
        QJsonObject attributes{{QStringLiteral("url"), server.nextLink(QString::fromStdString(path))}};
        // A given checksum goes out unchanged, so it must already be text; one that differs from
        // the body's MD5 scripts a mismatch.
        attributes.insert(QStringLiteral("checksum"),
                          QString::fromLatin1(checksum.value_or(
                              QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex())));
        server.set("GET", "/v1/analyticsReportInstances/" + instanceID.toStdString() + "/segments",
                   FakeASCServer::json(200, FakeASCServer::page({FakeASCServer::resource(
                                                QStringLiteral("analyticsReportSegments"),
                                                QStringLiteral("s-") + instanceID, attributes)})));
        // The body is sent as it stands, so bytes that are not valid gzip can be served too.
        server.set("GET", path, FakeASCServer::bytes(200, body, "application/a-gzip"));
    }
    // Must stay equal to the path built in scriptSegmentBody, or a lookup by this path finds
    // nothing.
    std::string segmentPath(const QString& instanceID) const {
        return "/segments/" + instanceID.toStdString();
    }

    // The crash report: Date, Device, Crashes, Unique Devices.
    static QByteArray crashes(const QList<std::tuple<QString, QString, int>>& rows) {
        // The row {"2023-11-10", "iPad", 3} becomes "2023-11-10\tiPad\t3\t1\n": Unique Devices is
        // fixed at 1. Without rows only the header remains.
        QByteArray text = "Date\tDevice\tCrashes\tUnique Devices\n";
        for (const auto& [day, device, count] : rows)
            text += day.toUtf8() + '\t' + device.toUtf8() + '\t' + QByteArray::number(count) + "\t1\n";
        return text;
    }

    // Takes the folder name, with an underscore, while totals() takes the report name, with a
    // space.
    QString reportFolder(const QString& name = QStringLiteral("App_Crashes")) const {
        return cacheDir.child(name).path();
    }
    // Hidden files are included so that a leftover dot file shows up in a comparison. The result
    // is sorted by name, and is empty when the folder does not exist.
    QStringList cacheFiles(const QString& name = QStringLiteral("App_Crashes")) const {
        return QDir(reportFolder(name)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Opens the database file anew on each call, so the totals come from what the sync wrote and
    // not from the engine's memory.
    orv::AnalyticsStore::DayTotals totals(const QString& report = QStringLiteral("App Crashes")) {
        orv::AnalyticsStore store(cacheDir.child(QStringLiteral("analytics.sqlite")), true);
        return store.dailyTotals(report).days;
    }

    const QString appID = QStringLiteral("123456");
    TempDir root;
    std::unique_ptr<ScopedEnv> env;
    std::unique_ptr<orv::DataPaths> paths;
    orv::DataPath cacheDir = orv::DataPaths(QDir::tempPath()).entry(QStringLiteral("unused"));
    orv::StartupRepairGate gate;
    orv::CurlSegmentLoader loader{5};
    std::vector<double> segmentWaits;
    std::vector<orv::SyncEngine::Progress> progressSeen;
    // Declared last and so destroyed first, while the loader and the wait list it refers to still
    // exist.
    std::unique_ptr<orv::SyncEngine> engine;
};

}  // namespace orvtest
