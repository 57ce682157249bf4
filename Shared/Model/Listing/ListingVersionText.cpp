/*
 * Converts a ListingVersionText to and from JSON; both methods spell out the same two keys and the
 * same date form, so changing either in one method alone would stop written records from reading
 * back.
 */
#include "Model/Listing/ListingVersionText.h"

#include "platform/JsonCoding.h"

namespace orv {

ListingVersionText ListingVersionText::fromJson(const json::Object& object) {
    ListingVersionText text;
    text.fetchedAt = object.getDate(QStringLiteral("fetchedAt"), json::DateForm::iso8601);
    text.localizations = object.get<QList<ListingLocalization>>(QStringLiteral("localizations"));
    return text;
}

QJsonObject ListingVersionText::toJson() const {
    return json::ObjectBuilder()
        .setDate(QStringLiteral("fetchedAt"), fetchedAt, json::DateForm::iso8601)
        .set(QStringLiteral("localizations"), localizations);
}

}  // namespace orv
