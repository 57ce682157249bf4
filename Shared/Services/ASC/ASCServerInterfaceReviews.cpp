// Customer review reads: the pages of an app's (or a version's) reviews, newest first, read until
// a page holds a review the caller already has.
#include <QJsonArray>

#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerInterface.h"

namespace orv {

namespace {

// Walks the paged review lists and collects what each page holds until a callback says stop or no
// next page is left. Both public reads supply a path, a query and a callback to forEachPage, which
// fetches, checks the shape of the page with this helper and only then calls back. Stopping early
// relies on the newest-first sort in both queries: once a known review turns up, later pages hold
// older ones.
bool isArrayOfObjects(const QJsonValue& value) {
    if (!value.isArray()) return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue& element) { return element.isObject(); });
}

}  // namespace

void ASCServerInterface::forEachPage(const QString& path, const Query& query,
                                     const std::function<bool(const QJsonObject&)>& body,
                                     const qsw::CancelToken& cancel) {
    QJsonObject page = getDocument(path, query, cancel);
    // Has to outlive the single page, since nextPage is given the same set for every link of this
    // walk.
    QSet<QString> followed;
    while (true) {
        // Checked before the callback runs, so callbacks can rely on an array of objects. An empty
        // array passes, while a missing one throws.
        if (!isArrayOfObjects(page.value(QLatin1String("data"))))
            throw ASCError::malformedResponse(path + QStringLiteral(": missing data"));
        if (!body(page)) return;
        const auto next = nextPage(page, path, followed, UnparsableNext::fails, cancel);
        if (!next) return;
        page = *next;
    }
}

QList<CustomerReview> ASCServerInterface::customerReviews(const QString& appID, const QSet<QString>& stopAt,
                                                          const qsw::CancelToken& cancel) {
    QList<CustomerReview> reviews;
    forEachPage(
        QStringLiteral("/v1/apps/") + segment(appID) + QStringLiteral("/customerReviews"),
        {{QStringLiteral("limit"), QStringLiteral("200")},
         {QStringLiteral("sort"), QStringLiteral("-createdDate")},
         {QStringLiteral("include"), QStringLiteral("response")}},
        [&](const QJsonObject& page) {
            const QList<CustomerReview> decoded = ASCDocument::reviewPage(page);
            reviews.append(decoded);
            // The page was appended whole before this test, so the result can include reviews the
            // caller already has. If the third of 200 is known, all 200 are returned and no
            // further page is read.
            return std::none_of(decoded.begin(), decoded.end(),
                                [&](const CustomerReview& review) { return stopAt.contains(review.id); });
        },
        cancel);
    return reviews;
}

// The list returned holds review IDs; the creation date is merely the one field asked for and is
// not read here.
QStringList ASCServerInterface::customerReviewDates(const QString& versionID, const QSet<QString>& stopAt,
                                                    const qsw::CancelToken& cancel) {
    QStringList ids;
    forEachPage(
        QStringLiteral("/v1/appStoreVersions/") + segment(versionID) + QStringLiteral("/customerReviews"),
        {{QStringLiteral("limit"), QStringLiteral("200")},
         {QStringLiteral("sort"), QStringLiteral("-createdDate")},
         {QStringLiteral("fields[customerReviews]"), QStringLiteral("createdDate")}},
        [&](const QJsonObject& page) {
            bool goOn = true;
            for (const QJsonObject& resource : ASCDocument::dataObjects(page)) {
                const QJsonValue id = resource.value(QLatin1String("id"));
                if (!id.isString()) continue;
                ids.append(id.toString());
                // Only marks the end and does not leave the loop, so the remaining IDs of this
                // page are still collected, as in customerReviews.
                if (stopAt.contains(id.toString())) goOn = false;
            }
            return goOn;
        },
        cancel);
    return ids;
}

}  // namespace orv
