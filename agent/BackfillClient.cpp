/*
 * Carries out the backfill calls as App Store Connect requests, through the one ASCServerInterface
 * each client owns. Listing and creating report requests pass straight through, while reports and
 * instance dates are read over all pages and cut down to the attributes callers need. Other code
 * gets a client through the factory at the end, since the class is local to this file.
 */
#include "agent/BackfillClient.h"

#include <QJsonObject>

#include "Services/ASC/ASCServerInterface.h"
#include "platform/KeychainStore.h"

namespace orv {

namespace {

class ASCBackfillClient : public BackfillClient {
public:
    ASCBackfillClient(const Account& account, const KeychainStore& keychain)
        : m_server(account, keychain, ASCServerInterface::Purpose::general) {
        m_server.setRetryBaseDelay(1.0);
    }

    QList<ASCReportRequest> reportRequests(const QString& appID, const qsw::CancelToken& cancel) override {
        return m_server.reportRequests(appID, cancel);
    }
    void createSnapshotRequest(const QString& appID, const qsw::CancelToken& cancel) override {
        m_server.createReportRequest(appID, ASCAccessType::oneTimeSnapshot, cancel);
    }
    QList<Report> analyticsReports(const QString& requestID, const qsw::CancelToken& cancel) override {
        QList<Report> reports;
        const QString path = QStringLiteral("/v1/analyticsReportRequests/%1/reports")
                                 .arg(ASCServerInterface::segment(requestID));
        // The limit sets the page size, not the total. An item without an id or name still yields
        // a Report, with an empty string in that place.
        for (const QJsonObject& item :
             m_server.getAllPages(path, {{QStringLiteral("limit"), QStringLiteral("200")}}, cancel))
            reports.append(
                {item.value(QLatin1String("id")).toString(),
                 item.value(QLatin1String("attributes")).toObject().value(QLatin1String("name")).toString()});
        return reports;
    }
    QStringList instanceDates(const QString& reportID, const qsw::CancelToken& cancel) override {
        QStringList dates;
        const QString path =
            QStringLiteral("/v1/analyticsReports/%1/instances").arg(ASCServerInterface::segment(reportID));
        // Without the granularity filter, dates of weekly and monthly instances would mix with the
        // daily ones.
        const ASCServerInterface::Query query{
            {QStringLiteral("filter[granularity]"), QStringLiteral("DAILY")},
            {QStringLiteral("limit"), QStringLiteral("200")}};
        // Dates keep the order of the answer, and repeated ones are not merged.
        for (const QJsonObject& item : m_server.getAllPages(path, query, cancel))
            dates.append(item.value(QLatin1String("attributes"))
                             .toObject()
                             .value(QLatin1String("processingDate"))
                             .toString());
        return dates;
    }

private:
    ASCServerInterface m_server;
};

}  // namespace

BackfillClient::Factory BackfillClient::asc(const KeychainStore& keychain) {
    // The lambda holds its own copy of the store, so the caller's may go before the factory does.
    return [keychain](const Account& account) -> std::unique_ptr<BackfillClient> {
        return std::make_unique<ASCBackfillClient>(account, keychain);
    };
}

}  // namespace orv
