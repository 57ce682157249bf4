#pragma once
// App Store Connect's analytics of one app, scripted on the stand-in as a sync reads them: one
// ongoing request "req-1" whose only report is "App Crashes", and its daily instances, each with one
// gzipped segment at "/segments/<instance id>" and that segment's checksum.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QList>
#include <future>

#include "Services/Formats/Gzip.h"
#include "support/FakeASCServer.h"

namespace orvtest {

struct CrashReportInstance {
    QString id;
    QString processingDate;  // "yyyy-MM-dd"
    // The report's lines after its header ("Date\tDevice\tCrashes\tUnique Devices").
    QString rows;
    // When valid, the segment's answer waits for it.
    std::shared_future<void> gate = {};
};

inline void scriptCrashReport(FakeASCServer& asc, const QString& appID,
                              const QList<CrashReportInstance>& instances) {
    const auto resource = FakeASCServer::resource;
    asc.set("GET", "/v1/apps/" + appID.toStdString() + "/analyticsReportRequests",
            FakeASCServer::json(200, FakeASCServer::page({resource(
                                         "analyticsReportRequests", "req-1",
                                         {{"accessType", "ONGOING"}, {"stoppedDueToInactivity", false}})})));
    asc.set(
        "GET", "/v1/analyticsReportRequests/req-1/reports",
        FakeASCServer::json(
            200, FakeASCServer::page({resource("analyticsReports", "r-crash", {{"name", "App Crashes"}})})));
    QJsonArray listed;
    for (const CrashReportInstance& instance : instances) {
        listed.append(
            resource("analyticsReportInstances", instance.id, {{"processingDate", instance.processingDate}}));
        const QByteArray body =
            orv::gzipped(("Date\tDevice\tCrashes\tUnique Devices\n" + instance.rows).toUtf8());
        const std::string segment = "/segments/" + instance.id.toStdString();
        asc.set(
            "GET", "/v1/analyticsReportInstances/" + instance.id.toStdString() + "/segments",
            FakeASCServer::json(
                200,
                FakeASCServer::page({resource(
                    "analyticsReportSegments", "seg-" + instance.id,
                    {{"url", asc.nextLink(QString::fromStdString(segment))},
                     {"checksum", QString::fromLatin1(
                                      QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex())}})})));
        FakeASCServer::Answer answer = FakeASCServer::bytes(200, body, "application/a-gzip");
        answer.gate = instance.gate;
        asc.set("GET", segment, answer);
    }
    asc.set("GET", "/v1/analyticsReports/r-crash/instances",
            FakeASCServer::json(200, FakeASCServer::page(listed)));
}

}  // namespace orvtest
