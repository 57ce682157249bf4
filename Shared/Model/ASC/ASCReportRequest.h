#pragma once
// An analytics report request of an app, decoded from one "analyticsReportRequests" resource. The
// access type stays text so that a value App Store Connect adds later survives decoding.
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

namespace orv {

struct ASCReportRequest {
    QString id;
    QString accessType;
    bool stoppedDueToInactivity = false;

    bool operator==(const ASCReportRequest&) const = default;

    // Throws ASCError::malformedResponse "report request is missing its id or access type".
    static ASCReportRequest fromResource(const QJsonObject& resource);
};

size_t qHash(const ASCReportRequest& request, size_t seed = 0);

}  // namespace orv
