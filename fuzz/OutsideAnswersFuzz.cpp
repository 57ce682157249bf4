// The readers of what outside services answer: App Store Connect's documents, the public App Store's
// lookup, catalogue, search and review feed, Google Analytics' token and report answers and the
// exchange-rate service. The first byte picks the reader (and, through its high part, a variant such
// as a flag or a status), the rest is the answer's body. Each reader gives a value or fails with one
// of our errors, reading the same body twice gives the same value, and what a reader promises about
// its values (days, ratings, ids that become paths) holds.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzCheck.h"
#include "Model/ASC/ASCApp.h"
#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCReport.h"
#include "Model/ASC/ASCReportInstance.h"
#include "Model/ASC/ASCReportRequest.h"
#include "Model/ASC/ASCSegment.h"
#include "Services/ASC/ListingFixParser.h"
#include "Services/AppStore/AppStoreListingLookup.h"
#include "Services/AppStore/RatingsCollection.h"
#include "Services/AppStore/VersionHistoryService.h"
#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Integrations/GoogleOAuth.h"
#include "Services/SalesReports/ExchangeRateStore.h"
#include "mcp/PublicAppStore.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "utils/Error.h"
#include "utils/QSWServerInterface.h"

namespace {

using namespace orv;

// The object the HTTP client hands its callers for a body (QSWServerInterface::handleAnswer): a JSON
// object through its variant form, an array or raw bytes under the client's inserted keys.
QJsonObject clientDocument(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QVariantMap map;
    if (document.isObject())
        map = document.object().toVariantMap();
    else if (document.isArray())
        map = {{qsw::QSWServerInterface::insertedArrayKey, document.array().toVariantList()}};
    else if (!body.isEmpty())
        map = {{qsw::QSWServerInterface::insertedDataKey, body}};
    return QJsonObject::fromVariantMap(map);
}

// What the Google Analytics reader is given: the client's object, none when the body was no object.
std::optional<QJsonObject> googleObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    return QJsonObject::fromVariantMap(document.object().toVariantMap());
}

bool isDayText(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return form.match(text).hasMatch();
}

// ---- App Store Connect ----

void reviewPage(const QByteArray& body, unsigned) {
    const QJsonObject document = clientDocument(body);
    const QList<CustomerReview> reviews = ASCDocument::reviewPage(document);
    FUZZ_CHECK(ASCDocument::reviewPage(document) == reviews);
    for (const CustomerReview& review : reviews) {
        FUZZ_CHECK(review.rating >= 1 && review.rating <= 5);
        FUZZ_CHECK(review.createdDate.isValid());
    }
}

void screenshotSets(const QByteArray& body, unsigned variant) {
    const QJsonObject document = clientDocument(body);
    const bool keepEmpty = variant % 2;
    const QList<ListingScreenshotSet> sets = ASCDocument::screenshotSets(document, keepEmpty);
    FUZZ_CHECK(ASCDocument::screenshotSets(document, keepEmpty) == sets);
    for (const ListingScreenshotSet& set : sets) FUZZ_CHECK(keepEmpty || !set.screenshots.isEmpty());
}

void versionsAndAppInfos(const QByteArray& body, unsigned) {
    const QJsonObject document = clientDocument(body);
    const QList<ListingVersion> versions = ASCDocument::versions(document);
    FUZZ_CHECK(ASCDocument::versions(document) == versions);
    for (const ListingVersion& version : versions)
        FUZZ_CHECK(!version.createdDate || version.createdDate->isValid());
    FUZZ_CHECK(ASCDocument::liveAppInfoID(document) == ASCDocument::liveAppInfoID(document));
    FUZZ_CHECK(ASCDocument::pendingAppInfoID(document) == ASCDocument::pendingAppInfoID(document));
    FUZZ_CHECK(ASCDocument::primaryLocale(document) == ASCDocument::primaryLocale(document));
}

void localizations(const QByteArray& body, unsigned) {
    const QJsonObject document = clientDocument(body);
    for (const auto& read : {ASCDocument::appInfoLocalizations, ASCDocument::versionLocalizations}) {
        const QList<ListingLocalization> found = read(document);
        FUZZ_CHECK(read(document) == found);
        // One entry per locale, ascending.
        for (qsizetype i = 1; i < found.size(); ++i) FUZZ_CHECK(found[i - 1].locale < found[i].locale);
    }
}

// Each resource of a listing page through each record decoder that may meet it; a refusal is one of
// our errors and concerns that resource only.
void analyticsResources(const QByteArray& body, unsigned) {
    static const QRegularExpression instanceID(QStringLiteral("^[A-Za-z0-9-]+$"));
    for (const QJsonObject& resource : ASCDocument::dataObjects(clientDocument(body))) {
        try {
            FUZZ_CHECK(ASCReport::fromResource(resource) == ASCReport::fromResource(resource));
        } catch (const qsw::Error&) {
        }
        try {
            const ASCReportInstance instance = ASCReportInstance::fromResource(resource);
            // Both parts name a cache file: nothing else may pass.
            FUZZ_CHECK(DayMath::isCanonicalDay(instance.processingDate));
            FUZZ_CHECK(instanceID.match(instance.id).hasMatch());
        } catch (const qsw::Error&) {
        }
        try {
            FUZZ_CHECK(ASCSegment::fromResource(resource) == ASCSegment::fromResource(resource));
        } catch (const qsw::Error&) {
        }
        try {
            FUZZ_CHECK(ASCApp::fromResource(resource) == ASCApp::fromResource(resource));
        } catch (const qsw::Error&) {
        }
        try {
            FUZZ_CHECK(ASCReportRequest::fromResource(resource) == ASCReportRequest::fromResource(resource));
        } catch (const qsw::Error&) {
        }
    }
}

// The listing editor's reads, and the patches it would send back to the resources they name: an id
// from the answer is an App Store Connect id (or the read fails) and stays one path segment.
void listingFix(const QByteArray& body, unsigned) {
    const QJsonObject document = clientDocument(body);
    QList<ListingFix::Change> changes;
    using Read = QList<ListingFix::Localization> (*)(const QJsonObject&);
    for (const auto& [read, field] :
         {std::pair<Read, ListingFix::Field>{ListingFixParser::appInfoLocalizations, ListingFix::Field::name},
          std::pair<Read, ListingFix::Field>{ListingFixParser::versionLocalizations,
                                             ListingFix::Field::keywords}}) {
        QList<ListingFix::Localization> found;
        try {
            found = read(document);
        } catch (const qsw::Error&) {
            continue;
        }
        FUZZ_CHECK(read(document) == found);
        for (const ListingFix::Localization& localization : found) {
            FUZZ_CHECK(localization.resourceID.has_value() &&
                       ASCDocument::isIdentifier(*localization.resourceID));
            ListingFix::Change change;
            change.target.field = field;
            change.target.locale = localization.locale;
            change.resourceID = localization.resourceID;
            change.after = QStringLiteral("text");
            changes.append(change);
        }
    }
    try {
        const auto choice = ListingFixParser::editableAppInfo(document);
        const auto again = ListingFixParser::editableAppInfo(document);
        FUZZ_CHECK(choice.has_value() == again.has_value());
        if (choice)
            FUZZ_CHECK(ASCDocument::isIdentifier(choice->id) && choice->id == again->id &&
                       choice->editable == again->editable);
    } catch (const qsw::Error&) {
    }
    for (const ListingFixParser::Patch& patch : ListingFixParser::patches(changes)) {
        const QStringList parts = patch.endpoint.split(QLatin1Char('/'));
        FUZZ_CHECK(parts.size() == 4 && parts[0].isEmpty() && parts[1] == QLatin1String("v1"));
        FUZZ_CHECK(!parts[3].isEmpty() && parts[3] != QLatin1String(".") && parts[3] != QLatin1String(".."));
        FUZZ_CHECK(!parts[3].contains(QLatin1Char('?')) && !parts[3].contains(QLatin1Char('#')));
    }
}

// ---- the public App Store ----

void listingLookup(const QByteArray& body, unsigned) {
    const QDateTime cutoff(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QString appID = QStringLiteral("123");
    const auto listing = AppStoreListingLookup::parse(body, appID, cutoff);
    FUZZ_CHECK(AppStoreListingLookup::parse(body, appID, cutoff) == listing);
    if (listing) FUZZ_CHECK(listing->releaseDate.isValid() && listing->releaseDate <= cutoff);
}

void ratings(const QByteArray& body, unsigned) {
    using Kind = RatingsCollection::ParsedCount::Kind;
    const auto count = RatingsCollection::parseRatingCount(body);
    const auto again = RatingsCollection::parseRatingCount(body);
    FUZZ_CHECK(count.kind == again.kind && count.count == again.count);
    if (count.kind == Kind::count) FUZZ_CHECK(std::isfinite(count.count) && count.count >= 0);
    const auto average = RatingsCollection::parseAverageRating(body);
    FUZZ_CHECK(RatingsCollection::parseAverageRating(body) == average);
    if (average) FUZZ_CHECK(*average > 0 && *average <= 5);
}

void versionHistory(const QByteArray& body, unsigned) {
    try {
        const auto versions = VersionHistoryService::parse(body);
        FUZZ_CHECK(VersionHistoryService::parse(body) == versions);
        for (qsizetype i = 1; i < versions.size(); ++i)
            FUZZ_CHECK(!(versions[i].releaseDate < versions[i - 1].releaseDate));
    } catch (const qsw::Error&) {
        // An unreadable catalogue answer.
    }
}

void storeSearchResults(const QByteArray& body, unsigned variant) {
    using mcp::PublicAppStore;
    const QUrl url(QStringLiteral("https://itunes.example/lookup?id=123"));
    const PublicAppStore::Get get = [&](const QUrl&) { return BlockingGet::Result::ok(body); };
    int remembered = 0;
    const PublicAppStore::Remember remember = [&](const QUrl&, const QByteArray& kept) {
        FUZZ_CHECK(kept == body);
        ++remembered;
    };
    const std::optional<QStringList> expecting =
        variant % 2 ? std::optional<QStringList>(QStringList{QStringLiteral("123")}) : std::nullopt;
    try {
        const QList<QJsonObject> results =
            PublicAppStore::fetchResults(url, {QStringLiteral("us"), false}, get, remember, expecting);
        FUZZ_CHECK(PublicAppStore::fetchResults(url, {QStringLiteral("us"), false}, get, {}, expecting) ==
                   results);
        FUZZ_CHECK(remembered <= 1);
        const QSet<QString> tracked{QStringLiteral("123")};
        for (const QJsonObject& result : results) {
            (void)PublicAppStore::summary(result, tracked);
            (void)PublicAppStore::details(result, tracked, false);
            (void)PublicAppStore::details(result, tracked, true);
        }
    } catch (const qsw::Error&) {
        // The tool's refusal of an unreadable answer.
    }
}

void reviewsFeed(const QByteArray& body, unsigned) {
    using mcp::PublicAppStore;
    const auto page = PublicAppStore::parseReviewsPage(body);
    const auto again = PublicAppStore::parseReviewsPage(body);
    FUZZ_CHECK(page.has_value() == again.has_value());
    if (!page) return;
    FUZZ_CHECK(page->reviews == again->reviews && page->lastPage == again->lastPage);
    for (const QJsonValue& review : page->reviews)
        FUZZ_CHECK(review.toObject().value(QStringLiteral("rating")).isDouble());
}

// ---- Google Analytics ----

void googleReport(const QByteArray& body, unsigned variant) {
    const auto answer = googleObject(body);
    if (!answer) return;
    const auto& groups = GoogleAnalyticsProvider::metricGroups();
    const QStringList& asked = groups.at(variant % groups.size());
    const auto rows = GoogleAnalyticsProvider::parseReport(*answer, asked);
    FUZZ_CHECK(GoogleAnalyticsProvider::parseReport(*answer, asked) == rows);
    for (const auto& [day, values] : rows) {
        FUZZ_CHECK(isDayText(day));
        for (const double value : values) FUZZ_CHECK(std::isfinite(value));
    }
}

void googleToken(const QByteArray& body, unsigned variant) {
    static const int statuses[] = {200, 400, 401, 503};
    const int status = statuses[variant % std::size(statuses)];
    const QDateTime asked(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
    try {
        const auto tokens = GoogleOAuth::readTokenAnswer(status, googleObject(body), asked);
        FUZZ_CHECK(status == 200 && !tokens.accessToken.isEmpty());
    } catch (const qsw::Error&) {
        // A refusal or an answer without a token.
    }
}

// ---- exchange rates ----

void exchangeRates(const QByteArray& body, unsigned) {
    try {
        const ExchangeRates::ByDate rates = ExchangeRateStore::parseAnswer(body);
        FUZZ_CHECK(ExchangeRateStore::parseAnswer(body) == rates);
        // What the answer gives is stored, and reads back the same.
        ExchangeRates stored;
        stored.merge(rates, QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31"));
        const QByteArray file = json::writeDocument(stored.toJson(), false);
        FUZZ_CHECK(json::decodeDocument<ExchangeRates>(file) == stored);
    } catch (const qsw::Error&) {
        // Not a rates answer.
    }
}

using Reader = void (*)(const QByteArray& body, unsigned variant);
// The order is the seeds' first byte (byte % count); add new readers at the end.
constexpr Reader readers[] = {
    reviewPage,    screenshotSets, versionsAndAppInfos, localizations,      analyticsResources, listingFix,
    listingLookup, ratings,        versionHistory,      storeSearchResults, reviewsFeed,        googleReport,
    googleToken,   exchangeRates,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    constexpr unsigned count = std::size(readers);
    readers[data[0] % count](body, data[0] / count);
    return 0;
}
