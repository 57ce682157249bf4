// Decoding of the three analytics listing resources (reports, instances, segments).

#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Model/ASC/ASCReport.h"
#include "Model/ASC/ASCReportInstance.h"
#include "Model/ASC/ASCSegment.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// None when "attributes" is missing or not an object; an empty object is returned as such.
std::optional<QJsonObject> attributesOf(const QJsonObject& resource) {
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    if (!attributes.isObject()) return std::nullopt;
    return attributes.toObject();
}

bool isInstanceID(const QString& text) {
    return ASCDocument::isIdentifier(text);
}

}  // namespace

ASCReport ASCReport::fromResource(const QJsonObject& resource) {
    const QJsonValue id = resource.value(QLatin1String("id"));
    const auto attributes = attributesOf(resource);
    // Without attributes the name becomes a null JSON value, so the isString test below covers
    // both a missing object and a missing name.
    const QJsonValue name = attributes ? attributes->value(QLatin1String("name")) : QJsonValue();
    if (!id.isString() || !name.isString())
        throw ASCError::malformedResponse(QStringLiteral("report is missing its id, attributes, or name"));
    // Reading through the optional is valid here because a string name can only have come from
    // present attributes. The category itself is optional: a missing or non-text one does not
    // reject the report.
    const QJsonValue category = attributes->value(QLatin1String("category"));
    return {id.toString(), name.toString(),
            category.isString() ? std::optional<QString>(category.toString()) : std::nullopt};
}

ASCReportInstance ASCReportInstance::fromResource(const QJsonObject& resource) {
    const QJsonValue id = resource.value(QLatin1String("id"));
    const auto attributes = attributesOf(resource);
    const QJsonValue date = attributes ? attributes->value(QLatin1String("processingDate")) : QJsonValue();
    // Beyond being texts, the id must consist of ASCII letters, digits and hyphens, and the date
    // must pass the canonical-day test. An id such as "a/b" is therefore refused with the same
    // message as a missing one.
    if (!id.isString() || !date.isString() || !isInstanceID(id.toString()) ||
        !DayMath::isCanonicalDay(date.toString()))
        throw ASCError::malformedResponse(
            QStringLiteral("report instance is missing its id or processing date"));
    return {id.toString(), date.toString()};
}

// Only the URL is required; the resource's id is not looked at.
ASCSegment ASCSegment::fromResource(const QJsonObject& resource) {
    const auto attributes = attributesOf(resource);
    const QJsonValue url = attributes ? attributes->value(QLatin1String("url")) : QJsonValue();
    if (!url.isString())
        throw ASCError::malformedResponse(QStringLiteral("segment is missing its download URL"));
    ASCSegment segment{url.toString(), std::nullopt, std::nullopt};
    const QJsonValue checksum = attributes->value(QLatin1String("checksum"));
    if (checksum.isString()) segment.checksum = checksum.toString();
    // A size that is not a whole number, such as 10.5 or the text "10", is left absent and the
    // segment is still returned.
    segment.sizeInBytes = ASCDocument::integer(attributes->value(QLatin1String("sizeInBytes")));
    return segment;
}

}  // namespace orv
