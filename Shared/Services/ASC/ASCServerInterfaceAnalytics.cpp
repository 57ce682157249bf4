// The agent's analytics report listings: the reports of a request, the daily instances of a report
// and the segments of an instance. Identifiers enter the path as one percent-encoded segment.
#include "Services/ASC/ASCServerInterface.h"

namespace orv {

namespace {

template <typename Record>
QList<Record> decodeAll(const QList<QJsonObject>& objects) {
    QList<Record> result;
    result.reserve(objects.size());
    for (const QJsonObject& object : objects) result.append(Record::fromResource(object));
    return result;
}

}  // namespace

QList<ASCReport> ASCServerInterface::analyticsReports(const QString& requestID,
                                                      const qsw::CancelToken& cancel) {
    const QString path =
        QStringLiteral("/v1/analyticsReportRequests/") + segment(requestID) + QStringLiteral("/reports");
    return decodeAll<ASCReport>(
        getAllPages(path, {{QStringLiteral("limit"), QStringLiteral("200")}}, cancel));
}

QList<ASCReportInstance> ASCServerInterface::reportInstances(const QString& reportID,
                                                             const qsw::CancelToken& cancel) {
    const QString path =
        QStringLiteral("/v1/analyticsReports/") + segment(reportID) + QStringLiteral("/instances");
    const Query query = {{QStringLiteral("filter[granularity]"), QStringLiteral("DAILY")},
                         {QStringLiteral("limit"), QStringLiteral("200")}};
    return decodeAll<ASCReportInstance>(getAllPages(path, query, cancel));
}

QList<ASCSegment> ASCServerInterface::segments(const QString& instanceID, const qsw::CancelToken& cancel) {
    const QString path =
        QStringLiteral("/v1/analyticsReportInstances/") + segment(instanceID) + QStringLiteral("/segments");
    return decodeAll<ASCSegment>(getAllPages(path, {}, cancel));
}

}  // namespace orv
