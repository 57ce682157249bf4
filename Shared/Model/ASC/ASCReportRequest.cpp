/*
 * Decodes a report request strictly in its id and access type but leniently in its inactivity
 * flag, and hashes the same three fields that equality compares.
 */
#include "Model/ASC/ASCReportRequest.h"

#include "Model/ASC/ASCError.h"

namespace orv {

ASCReportRequest ASCReportRequest::fromResource(const QJsonObject& resource) {
    const QJsonValue id = resource.value(QLatin1String("id"));
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    // Reading before the checks is harmless: toObject() gives an empty object for a non-object, so
    // accessType is then undefined and the test below throws.
    const QJsonValue accessType = attributes.toObject().value(QLatin1String("accessType"));
    if (!id.isString() || !attributes.isObject() || !accessType.isString())
        throw ASCError::malformedResponse(QStringLiteral("report request is missing its id or access type"));
    const QJsonValue stopped = attributes.toObject().value(QLatin1String("stoppedDueToInactivity"));
    // An absent or non-boolean flag counts as false instead of failing the decode.
    return {id.toString(), accessType.toString(), stopped.isBool() && stopped.toBool()};
}

size_t qHash(const ASCReportRequest& request, size_t seed) {
    return qHashMulti(seed, request.id, request.accessType, request.stoppedDueToInactivity);
}

}  // namespace orv
