// The "reviews" tool: a tracked app's saved customer reviews, filtered, newest first, with the
// developer's replies and the app's latest average rating and rating count. Reads the agent's files
// only; never the agent or the network.
#include <QJsonArray>
#include <algorithm>
#include <cmath>

#include "Catalog/AppStorePlatform.h"
#include "Services/Aggregation/PeriodBody.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPToolError.h"

namespace orv::mcp {

namespace {

// Gives the conditional expressions below a QJsonValue for their empty branch, so both branches
// have a common type.
const QJsonValue kNull(QJsonValue::Null);
// ReviewsFilter::matches compares platforms exactly, so parse replaces the client's spelling with
// the one given here.
const QStringList kPlatforms = {QStringLiteral("IOS"), QStringLiteral("MAC_OS"), QStringLiteral("TV_OS"),
                                QStringLiteral("VISION_OS")};

// Only an absent key means no bound. A key with an explicit null is refused like any other value
// that isn't a number. 4 and 4.0 pass; 4.5, 0, 6 and the text "4" don't.
std::optional<qint64> starArgument(const QJsonObject& arguments, const QString& key) {
    if (!arguments.contains(key)) return std::nullopt;
    const QJsonValue value = arguments.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || number < 1 || number > 5)
        throw ToolError::badRequest(quoted(key) + QStringLiteral(" must be a whole number from 1 to 5."));
    return static_cast<qint64>(number);
}

// The day is taken in UTC, so the same filter gives the same reviews whatever the computer's time
// zone. A review written at 23:30 five hours behind UTC belongs to the next day.
QString dayOf(const QDateTime& time) {
    return time.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// All keys are present in each entry, with null where the review has no value, so a client can
// rely on one shape.
QJsonObject reviewEntry(const CustomerReview& review) {
    QJsonValue reply = kNull;
    if (review.response)
        reply = QJsonObject{
            {QStringLiteral("body"), review.response->body},
            {QStringLiteral("state"), textOrNull(review.response->state)},
            {QStringLiteral("lastModifiedAt"), MCPQueries::jsonDate(review.response->lastModifiedDate)}};
    return {
        {QStringLiteral("id"), review.id},
        {QStringLiteral("rating"), review.rating},
        {QStringLiteral("title"), textOrNull(review.title)},
        {QStringLiteral("body"), textOrNull(review.body)},
        {QStringLiteral("reviewer"), textOrNull(review.reviewerNickname)},
        {QStringLiteral("createdAt"), MCPQueries::jsonDate(review.createdDate)},
        {QStringLiteral("territory"), textOrNull(review.territory)},
        {QStringLiteral("countryName"), textOrNull(review.territoryName())},
        {QStringLiteral("version"), textOrNull(review.versionString)},
        {QStringLiteral("versionId"), textOrNull(review.versionID)},
        {QStringLiteral("platform"), textOrNull(review.platform)},
        {QStringLiteral("platformName"),
         review.platform ? QJsonValue(AppStorePlatform::presentation(*review.platform).displayName) : kNull},
        {QStringLiteral("reply"), reply}};
}

}  // namespace

// Fields that stay unset put no condition on a review. The first bad argument throws, so a filter
// that is returned has been checked as a whole.
MCPQueries::ReviewsFilter MCPQueries::ReviewsFilter::parse(const QJsonObject& arguments) {
    ReviewsFilter filter;
    filter.minRating = starArgument(arguments, QStringLiteral("minRating"));
    filter.maxRating = starArgument(arguments, QStringLiteral("maxRating"));
    // Equal bounds are allowed and select a single star rating.
    if (filter.minRating && filter.maxRating && *filter.maxRating < *filter.minRating)
        throw ToolError::badRequest(QStringLiteral("\u201CminRating\u201D (") +
                                    QString::number(*filter.minRating) +
                                    QStringLiteral(") is above \u201CmaxRating\u201D (") +
                                    QString::number(*filter.maxRating) + QStringLiteral(")."));
    if (arguments.contains(QStringLiteral("start")))
        filter.start = dayArgument(arguments, QStringLiteral("start"));
    if (arguments.contains(QStringLiteral("end"))) filter.end = dayArgument(arguments, QStringLiteral("end"));
    // The days are compared as text, which works because year, month and day stand in that order
    // with leading zeros. Equal days select that one day.
    if (filter.start && filter.end && *filter.end < *filter.start)
        throw ToolError::badRequest(QStringLiteral("\u201Cstart\u201D (") + *filter.start +
                                    QStringLiteral(") is after \u201Cend\u201D (") + *filter.end +
                                    QStringLiteral(")."));
    filter.version = trimmedStringArgument(arguments, QStringLiteral("version"));
    filter.platform = trimmedStringArgument(arguments, QStringLiteral("platform"));
    filter.territory = trimmedStringArgument(arguments, QStringLiteral("territory"));
    // Upper and lower case don't matter here: "ios" is found as "IOS" and stored in that spelling.
    // Without this step the exact comparison in matches would find nothing.
    if (filter.platform) {
        const auto known = std::find_if(kPlatforms.begin(), kPlatforms.end(), [&](const QString& code) {
            return code.compare(*filter.platform, Qt::CaseInsensitive) == 0;
        });
        if (known == kPlatforms.end())
            throw ToolError::badRequest(QStringLiteral("Unknown platform ") + quoted(*filter.platform) +
                                        QStringLiteral(". Available: ") +
                                        kPlatforms.join(QStringLiteral(", ")));
        filter.platform = *known;
    }
    // Three states are kept apart: absent means all reviews, true only those with a reply, false
    // only those without one.
    if (arguments.contains(QStringLiteral("replied"))) {
        const QJsonValue replied = arguments.value(QStringLiteral("replied"));
        if (!replied.isBool())
            throw ToolError::badRequest(QStringLiteral("\u201Creplied\u201D must be true or false."));
        filter.replied = replied.toBool();
    }
    if (arguments.contains(QStringLiteral("limit"))) {
        const QJsonValue limit = arguments.value(QStringLiteral("limit"));
        const double number = limit.toDouble();
        if (!limit.isDouble() || number != std::trunc(number) || number < 1)
            throw ToolError::badRequest(
                QStringLiteral("\u201Climit\u201D must be a whole number of at least 1."));
        // A limit above 200 is lowered without an error. The comparison is made on the double, so
        // a huge number never reaches the cast, where it could be out of range.
        filter.limit = number > 200 ? 200 : static_cast<qint64>(number);
    }
    return filter;
}

// A review has to pass each condition that is set; the first that fails ends the test.
bool MCPQueries::ReviewsFilter::matches(const CustomerReview& review) const {
    if (minRating && review.rating < *minRating) return false;
    if (maxRating && review.rating > *maxRating) return false;
    // The day is worked out only if a bound needs it. Both bounds are inclusive.
    if (start || end) {
        const QString day = dayOf(review.createdDate);
        if ((start && day < *start) || (end && day > *end)) return false;
    }
    // The argument may be the version's text or its id, and one match is enough. A review that has
    // neither is left out as soon as a version is asked for.
    if (version && review.versionString != version && review.versionID != version) return false;
    if (platform && review.platform != platform) return false;
    // Accepts the territory code or the country name, in any case. A review without a territory
    // can't match.
    if (territory) {
        if (!review.territory) return false;
        const bool byCode = review.territory->compare(*territory, Qt::CaseInsensitive) == 0;
        const auto name = review.territoryName();
        if (!byCode && !(name && name->compare(*territory, Qt::CaseInsensitive) == 0)) return false;
    }
    if (replied && review.response.has_value() != *replied) return false;
    return true;
}

QJsonObject MCPQueries::reviews(const QJsonObject& arguments) {
    const TrackedApp app = resolveAppBehindTheStore(
        arguments, QStringLiteral(" is a demo app: its reviews are canned data inside the app, and "
                                  "there are no App Store reviews behind it to read."));
    // Parsed before the stores are read, so a bad argument is reported without touching any file.
    const ReviewsFilter filter = ReviewsFilter::parse(arguments);

    // Average and count are separate series, so their latest samples can be from different days;
    // that is why each carries its own date. The maps are sorted by key, which makes the last
    // entry the latest, and last() needs the check for an empty map.
    const RatingsStore::Counts averages = m_store.ratings().averages(app.id);
    const RatingsStore::Counts counts = m_store.ratings().counts(app.id);
    QJsonObject ratings{
        {QStringLiteral("average"), averages.isEmpty() ? kNull : jsonNumber(averages.last())},
        {QStringLiteral("averageSampledOn"), averages.isEmpty() ? kNull : QJsonValue(averages.lastKey())},
        {QStringLiteral("count"), counts.isEmpty() ? kNull : jsonNumber(counts.last())},
        {QStringLiteral("countSampledOn"), counts.isEmpty() ? kNull : QJsonValue(counts.lastKey())}};

    // No snapshot is not an error: "read" is then false and the counts are 0, which a client can
    // tell from an app whose reviews were read and came out empty.
    const std::optional<ReviewsSnapshot> snapshot = ReviewsStore(m_store.paths()).snapshot(app.id);
    QList<CustomerReview> matched;
    if (snapshot)
        for (const CustomerReview& review : snapshot->reviews)
            if (filter.matches(review)) matched.append(review);
    // Reviews created at the same moment keep the order they have in the snapshot, so repeated
    // calls list them alike.
    std::stable_sort(matched.begin(), matched.end(), [](const CustomerReview& a, const CustomerReview& b) {
        return a.createdDate > b.createdDate;
    });
    // With 350 matches and a limit of 200, "matched" says 350 and "returned" 200, which shows the
    // client that the list was cut. Cutting has to follow the sort, or the newest reviews could be
    // lost.
    const qsizetype returned = std::min<qsizetype>(matched.size(), filter.limit);
    QJsonArray entries;
    for (qsizetype i = 0; i < returned; ++i) entries.append(reviewEntry(matched.at(i)));

    return {{QStringLiteral("appId"), app.id},
            {QStringLiteral("name"), app.name},
            {QStringLiteral("read"), snapshot.has_value()},
            {QStringLiteral("fetchedAt"), snapshot ? jsonDate(snapshot->fetchedAt) : kNull},
            {QStringLiteral("fullReadAt"), snapshot ? jsonDate(snapshot->fullReadAt) : kNull},
            {QStringLiteral("totalReviews"), snapshot ? static_cast<qint64>(snapshot->reviews.size()) : 0},
            {QStringLiteral("matched"), static_cast<qint64>(matched.size())},
            {QStringLiteral("returned"), static_cast<qint64>(returned)},
            {QStringLiteral("ratings"), ratings},
            {QStringLiteral("reviews"), entries}};
}

}  // namespace orv::mcp
