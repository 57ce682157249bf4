// The three public App Store tools over the shared client: app_store_search, app_store_app and
// app_store_reviews.
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

#include "mcp/MCPToolError.h"
#include "mcp/PublicAppStore.h"
#include "platform/JsonCoding.h"
#include "utils/JSONHelpers.h"
#include "utils/StringExtras.h"

namespace orv::mcp {

namespace {

// Stands in for a field that is missing or of the wrong type. QJsonObject drops a key whose value
// is Undefined, so passing on what value() gives for an absent key would make that key vanish from
// the answer; an explicit null keeps it there.
const QJsonValue kNull(QJsonValue::Null);

// A number or a list under the key also becomes null; nothing is converted to text.
QJsonValue stringOrNull(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value : kNull;
}

// The date part of a timestamp: its first ten characters.
QJsonValue datePart(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Text shorter than ten characters gives null instead of part of a date.
    if (!value.isString() || qsw::characterCount(value.toString()) < 10) return kNull;
    const QString text = value.toString();
    return text.left(qsw::index(text, 10));
}

// Average and count of one rating pair: no average without a positive count.
std::pair<QJsonValue, QJsonValue> ratingPair(const QJsonObject& result, const QString& averageKey,
                                             const QString& countKey) {
    const QJsonValue count = result.value(countKey);
    const QJsonValue average = result.value(averageKey);
    const std::optional<qint64> whole = qsw::jsonInteger(count);
    const QJsonValue countValue = whole ? QJsonValue(*whole) : kNull;
    // With a count of 12, an average of 4.567 becomes 456.7, rounds to 457 and is reported as
    // 4.57; with a count of 0 the same average is reported as null.
    const bool rated = count.isDouble() && count.toDouble() > 0 && average.isDouble();
    // To two places; an average whose rounding leaves the finite numbers (1e308 times 100) is none.
    const double rounded = rated ? std::round(average.toDouble() * 100.0) / 100.0 : 0;
    const QJsonValue averageValue = rated && std::isfinite(rounded) ? QJsonValue(rounded) : kNull;
    return {averageValue, countValue};
}

// toArray() on anything but an array is empty, so a missing list gives [] and not null. Items that
// aren't strings are skipped: ["Games", 7, "Puzzle"] gives ["Games", "Puzzle"].
QJsonArray strings(const QJsonObject& result, const QString& key) {
    QJsonArray out;
    for (const QJsonValue& value : result.value(key).toArray())
        if (value.isString()) out.append(value);
    return out;
}

// Counts the items whatever their type; a missing key counts as 0.
qint64 listCount(const QJsonObject& result, const QString& key) {
    return result.value(key).toArray().size();
}

// Unless the whole text is asked for, a long one is cut at `limit` characters with an ellipsis.
QJsonValue cut(const QJsonObject& result, const QString& key, qsizetype limit, bool full, bool& truncated) {
    const QJsonValue value = result.value(key);
    if (!value.isString()) return kNull;
    const QString text = value.toString();
    if (full || qsw::characterCount(text) <= limit) return text;
    // Set but never cleared here, so one flag can go through several calls and tell at the end
    // whether at least one text was cut.
    truncated = true;
    return qsw::truncated(text, limit);
}

// The keys are the accepted platform names, in lower case to match the lowered argument in
// search(); the values go into the request as its entity. QMap keeps its keys sorted, so the error
// message there lists ipad, iphone, mac.
const QMap<QString, QString>& entityByPlatform() {
    static const QMap<QString, QString> table = {{QStringLiteral("iphone"), QStringLiteral("software")},
                                                 {QStringLiteral("ipad"), QStringLiteral("iPadSoftware")},
                                                 {QStringLiteral("mac"), QStringLiteral("macSoftware")}};
    return table;
}

}  // namespace

// Matches the two kinds exactly; another or missing kind gives null. details() reads this result
// back out of the summary to name the screenshot list, so a change to "macOS" here must be made
// there too.
QJsonValue PublicAppStore::platform(const QJsonObject& result) {
    const QJsonValue kind = result.value(QStringLiteral("kind"));
    if (kind == QJsonValue(QStringLiteral("software"))) return QStringLiteral("iOS");
    if (kind == QJsonValue(QStringLiteral("mac-software"))) return QStringLiteral("macOS");
    return kNull;
}

// Builds the record that search results and full details share. The ID has no null form: without a
// track ID it is an empty string, and that string is also what gets looked up among the tracked
// IDs.
QJsonObject PublicAppStore::summary(const QJsonObject& result, const QSet<QString>& trackedIDs) {
    const QString appID = trackID(result).value_or(QString());
    const auto [average, count] =
        ratingPair(result, QStringLiteral("averageUserRating"), QStringLiteral("userRatingCount"));
    return {{QStringLiteral("appId"), appID},
            {QStringLiteral("name"), stringOrNull(result, QStringLiteral("trackName"))},
            {QStringLiteral("developer"), stringOrNull(result, QStringLiteral("artistName"))},
            {QStringLiteral("platform"), platform(result)},
            {QStringLiteral("genre"), stringOrNull(result, QStringLiteral("primaryGenreName"))},
            {QStringLiteral("price"), stringOrNull(result, QStringLiteral("formattedPrice"))},
            {QStringLiteral("averageRating"), average},
            {QStringLiteral("ratingCount"), count},
            {QStringLiteral("version"), stringOrNull(result, QStringLiteral("version"))},
            {QStringLiteral("lastUpdated"), datePart(result, QStringLiteral("currentVersionReleaseDate"))},
            {QStringLiteral("firstReleased"), datePart(result, QStringLiteral("releaseDate"))},
            {QStringLiteral("tracked"), trackedIDs.contains(appID)}};
}

// Extends summary(), so a key inserted below under one of the summary's names would overwrite the
// summary's value.
QJsonObject PublicAppStore::details(const QJsonObject& result, const QSet<QString>& trackedIDs, bool full) {
    QJsonObject out = summary(result, trackedIDs);
    const auto [average, count] = ratingPair(result, QStringLiteral("averageUserRatingForCurrentVersion"),
                                             QStringLiteral("userRatingCountForCurrentVersion"));
    // Nested because both names also occur in the summary: at the top level they would replace the
    // figures taken from averageUserRating and userRatingCount.
    out.insert(QStringLiteral("currentVersionRating"), QJsonObject{{QStringLiteral("averageRating"), average},
                                                                   {QStringLiteral("ratingCount"), count}});
    out.insert(QStringLiteral("seller"), stringOrNull(result, QStringLiteral("sellerName")));
    out.insert(QStringLiteral("genres"), strings(result, QStringLiteral("genres")));
    // The advisory rating is used only when the track's own rating is absent or not a string.
    const QJsonValue trackRating = stringOrNull(result, QStringLiteral("trackContentRating"));
    out.insert(
        QStringLiteral("contentRating"),
        trackRating.isString() ? trackRating : stringOrNull(result, QStringLiteral("contentAdvisoryRating")));
    out.insert(QStringLiteral("minimumOSVersion"), stringOrNull(result, QStringLiteral("minimumOsVersion")));
    out.insert(QStringLiteral("languages"), strings(result, QStringLiteral("languageCodesISO2A")));

    // The size is accepted as a number or as numeric text. "52428800" is divided by a million to
    // 52.4288 and reported as 52; text that doesn't parse leaves `bytes` empty and the field null.
    const QJsonValue size = result.value(QStringLiteral("fileSizeBytes"));
    std::optional<double> bytes;
    if (size.isDouble()) bytes = size.toDouble();
    if (size.isString()) {
        bool ok = false;
        const double parsed = size.toString().toDouble(&ok);
        if (ok) bytes = parsed;
    }
    // A size no whole number of megabytes can hold (1e300 bytes) is no size at all.
    const std::optional<double> megabytes =
        bytes ? std::optional<double>(std::round(*bytes / 1e6)) : std::nullopt;
    // The bound lies just under the largest qint64, about 9.22e18, because converting a double
    // outside that range is undefined behaviour. NaN fails the comparison too, so it also ends as
    // null.
    out.insert(QStringLiteral("sizeMB"), megabytes && std::fabs(*megabytes) < 9.2e18
                                             ? QJsonValue(static_cast<qint64>(*megabytes))
                                             : kNull);

    // The count of screenshotUrls is filed under mac or iPhone depending on the platform; an app
    // whose platform is null counts as iPhone.
    const bool mac = out.value(QStringLiteral("platform")) == QJsonValue(QStringLiteral("macOS"));
    out.insert(
        QStringLiteral("screenshotCounts"),
        QJsonObject{{mac ? QStringLiteral("mac") : QStringLiteral("iPhone"),
                     listCount(result, QStringLiteral("screenshotUrls"))},
                    {QStringLiteral("iPad"), listCount(result, QStringLiteral("ipadScreenshotUrls"))},
                    {QStringLiteral("appleTV"), listCount(result, QStringLiteral("appletvScreenshotUrls"))}});
    out.insert(QStringLiteral("url"), stringOrNull(result, QStringLiteral("trackViewUrl")));
    // Shared by both cut() calls. The truncated key is added only when the description passes 1000
    // characters or the notes pass 500; with `full` set it never appears.
    bool truncated = false;
    out.insert(QStringLiteral("description"),
               cut(result, QStringLiteral("description"), 1000, full, truncated));
    out.insert(QStringLiteral("releaseNotes"),
               cut(result, QStringLiteral("releaseNotes"), 500, full, truncated));
    if (truncated) out.insert(QStringLiteral("truncated"), true);
    return out;
}

// The arguments are checked first and the request is built after, so a bad one throws before
// anything is fetched. Results keep the order in which fetchResults() returns them.
QJsonObject PublicAppStore::search(const QJsonObject& arguments, const QSet<QString>& trackedIDs,
                                   const Get& get, const Remember& remember) {
    // Trimmed before the test, so a term made of blanks alone counts as missing.
    const QString term = stringArgument(arguments, QStringLiteral("term")).value_or(QString()).trimmed();
    if (term.isEmpty())
        throw ToolError::badRequest(QStringLiteral("Missing required argument \u201Cterm\u201D."));
    const Storefront store = storefront(arguments, defaultStorefront());
    const qint64 limit = wholeNumberArgument(arguments, QStringLiteral("limit"), 10, 1, 50);
    // Lowered so that "iPad" and "ipad" are the same choice; the answer repeats the lowered form.
    const QString platformName =
        stringArgument(arguments, QStringLiteral("platform")).value_or(QStringLiteral("iphone")).toLower();
    // value() on an unknown key gives an empty string, so without this test a misspelt platform
    // would be sent as an empty entity instead of being reported.
    if (!entityByPlatform().contains(platformName))
        throw ToolError::badRequest(QStringLiteral("\u201Cplatform\u201D must be one of: ") +
                                    entityByPlatform().keys().join(QStringLiteral(", ")) +
                                    QStringLiteral("."));
    const QUrl url = endpointURL(QStringLiteral("search"),
                                 {{QStringLiteral("term"), term},
                                  {QStringLiteral("country"), store.code},
                                  {QStringLiteral("entity"), entityByPlatform().value(platformName)},
                                  {QStringLiteral("limit"), QString::number(limit)}});
    QJsonArray results;
    for (const QJsonObject& result : fetchResults(url, store, get, remember)) {
        QJsonObject entry = summary(result, trackedIDs);
        // size() is read before the append, so positions start at 1: the third result finds two
        // entries and gets 3.
        entry.insert(QStringLiteral("position"), results.size() + 1);
        results.append(entry);
    }
    return {{QStringLiteral("term"), term},
            {QStringLiteral("country"), store.code},
            {QStringLiteral("platform"), platformName},
            {QStringLiteral("results"), results}};
}

// Answers in the order of the requested IDs, not that of the response. Asked for A, B and C with C
// and A returned, it gives apps [A, C] and notFound [B].
QJsonObject PublicAppStore::app(const QJsonObject& arguments, const QSet<QString>& trackedIDs, const Get& get,
                                const Remember& remember) {
    const QStringList ids = requestedAppIDs(arguments);
    const Storefront store = storefront(arguments, defaultStorefront());
    const bool full = flagArgument(arguments, QStringLiteral("full"));
    // Keyed by track ID so that each requested ID can be looked up. A result without one is
    // dropped, and of two with the same ID the later stays.
    QMap<QString, QJsonObject> byID;
    for (const QJsonObject& result : fetchResults(lookupURL(ids, store.code), store, get, remember, ids))
        if (const auto id = trackID(result)) byID.insert(*id, details(result, trackedIDs, full));
    QJsonArray apps;
    QJsonArray notFound;
    for (const QString& id : ids) {
        if (byID.contains(id))
            apps.append(byID.value(id));
        else
            notFound.append(id);
    }
    QJsonObject answer{{QStringLiteral("country"), store.code}, {QStringLiteral("apps"), apps}};
    if (!notFound.isEmpty()) answer.insert(QStringLiteral("notFound"), notFound);
    return answer;
}

// ---- The customer-reviews feed ----

std::optional<QString> PublicAppStore::label(const QJsonObject& entry, const QString& field) {
    // Feed values are wrapped as {"label": "text"}. A missing field turns into an empty object
    // here, so it ends as nullopt just like a label that isn't a string; an empty label is still a
    // value.
    const QJsonValue value = entry.value(field).toObject().value(QStringLiteral("label"));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// Text that isn't a full timestamp with a zone comes back unchanged. The zone is required because
// fromString() would read a time without one as local time, and the result would then depend on
// the machine.
QString PublicAppStore::utcTimestamp(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})$"));
    if (!form.match(text).hasMatch()) return text;
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks digits only: a month of 13 matches it but makes no valid instant.
    if (!instant.isValid()) return text;
    return json::iso8601(instant);
}

// The rating decides whether an entry is a review: without a whole-number rating it gives nullopt
// and parseReviewsPage() skips it. Other fields may be missing without costing the review its
// place.
std::optional<QJsonObject> PublicAppStore::review(const QJsonObject& entry) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const auto ratingText = label(entry, QStringLiteral("im:rating"));
    if (!ratingText || !integer.match(*ratingText).hasMatch()) return std::nullopt;
    bool ok = false;
    // The pattern settles the form, this call the range: a run of twenty nines matches but
    // overflows qint64, which clears `ok`.
    const qint64 rating = ratingText->toLongLong(&ok);
    if (!ok) return std::nullopt;
    // The name sits one object deeper than the other fields, at author.name.label. A missing level
    // reads as an empty object, so the chain ends in Undefined and the field becomes null below.
    const auto author = entry.value(QStringLiteral("author"))
                            .toObject()
                            .value(QStringLiteral("name"))
                            .toObject()
                            .value(QStringLiteral("label"));
    const auto updated = label(entry, QStringLiteral("updated"));
    return QJsonObject{{QStringLiteral("id"), label(entry, QStringLiteral("id")).value_or(QString())},
                       {QStringLiteral("rating"), rating},
                       {QStringLiteral("title"), textOrNull(label(entry, QStringLiteral("title")))},
                       {QStringLiteral("body"), textOrNull(label(entry, QStringLiteral("content")))},
                       {QStringLiteral("version"), textOrNull(label(entry, QStringLiteral("im:version")))},
                       {QStringLiteral("author"), author.isString() ? author : kNull},
                       {QStringLiteral("date"), updated ? QJsonValue(utcTimestamp(*updated)) : kNull}};
}

// nullopt means the body is no readable feed; a page without reviews means a readable feed that
// yielded none. reviews() depends on the difference: it throws for the first and answers for the
// second.
std::optional<PublicAppStore::ReviewsPage> PublicAppStore::parseReviewsPage(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || !document.object().value(QStringLiteral("feed")).isObject())
        return std::nullopt;
    const QJsonObject feed = document.object().value(QStringLiteral("feed")).toObject();
    // A single object becomes a list of one, so a feed with a lone entry reads like one with many.
    // One item that isn't an object empties the whole list: an array of two objects and a 3 gives
    // no entries.
    auto objects = [](const QJsonValue& value) {
        QList<QJsonObject> list;
        if (value.isObject()) list.append(value.toObject());
        if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                if (!item.isObject()) return QList<QJsonObject>();
                list.append(item.toObject());
            }
        }
        return list;
    };
    ReviewsPage page;
    for (const QJsonObject& entry : objects(feed.value(QStringLiteral("entry"))))
        if (const auto record = review(entry)) page.reviews.append(*record);
    // Returning before the links are read leaves lastPage unassigned, so a page without reviews
    // reports no last page even if the feed links to one.
    if (page.reviews.isEmpty()) return page;
    const QJsonValue links = feed.value(QStringLiteral("link"));
    static const QRegularExpression pageNumber(QStringLiteral("page=(\\d+)"));
    // Unlike the entries, a lone link object is not read: only an array of links is searched. If
    // several links are marked "last", the final one with a readable number wins.
    for (const QJsonObject& link : links.isArray() ? objects(links) : QList<QJsonObject>()) {
        const QJsonObject attributes = link.value(QStringLiteral("attributes")).toObject();
        const QJsonValue href = attributes.value(QStringLiteral("href"));
        if (attributes.value(QStringLiteral("rel")) != QJsonValue(QStringLiteral("last")) || !href.isString())
            continue;
        // An href containing page=7 captures 7. A number too large for qint64 is ignored and
        // lastPage stays as it was.
        const auto match = pageNumber.match(href.toString());
        if (!match.hasMatch()) continue;
        bool ok = false;
        const qint64 number = match.captured(1).toLongLong(&ok);
        if (ok) page.lastPage = number;
    }
    return page;
}

QJsonObject PublicAppStore::reviews(const QJsonObject& arguments, const Get& get, const Remember& remember) {
    const QJsonValue appIDValue = arguments.value(QStringLiteral("appId"));
    if (appIDValue.isUndefined() || appIDValue.isNull())
        throw ToolError::badRequest(QStringLiteral("Missing required argument \u201CappId\u201D."));
    if (appIDValue.isArray())
        throw ToolError::badRequest(
            QStringLiteral("\u201CappId\u201D takes one app; call again for each of the others."));
    // Wrapped under the appIds key to go through the same parsing as app(). first() needs a list
    // that isn't empty, so this line relies on requestedAppIDs() returning at least one ID or
    // throwing.
    const QString appID = requestedAppIDs({{QStringLiteral("appIds"), appIDValue}}).first();
    const Storefront store = storefront(arguments, defaultStorefront());
    const qint64 page = wholeNumberArgument(arguments, QStringLiteral("page"), 1, 1, 10);
    const QString sort =
        stringArgument(arguments, QStringLiteral("sort")).value_or(QStringLiteral("mostRecent"));
    // The keys are the argument's values, matched with their case; the mapped words go into the
    // URL. The answer repeats the key, not the URL's word.
    static const QMap<QString, QString> feedSort = {
        {QStringLiteral("mostRecent"), QStringLiteral("mostrecent")},
        {QStringLiteral("mostHelpful"), QStringLiteral("mosthelpful")}};
    if (!feedSort.contains(sort))
        throw ToolError::badRequest(QStringLiteral("\u201Csort\u201D must be mostRecent or mostHelpful."));
    // Only the store code is percent-encoded here; the ID goes in as it is and must already fit a
    // URL path. StrictMode makes a malformed address an invalid URL instead of a silently repaired
    // one.
    const QUrl url = QUrl::fromEncoded(baseURL().toEncoded() + QUrl::toPercentEncoding(store.code) +
                                           "/rss/customerreviews/page=" + QByteArray::number(page) +
                                           "/id=" + appID.toLatin1() +
                                           "/sortby=" + feedSort.value(sort).toLatin1() + "/json",
                                       QUrl::StrictMode);
    // Stays empty for page 1, since running past the end of the feed can't explain a failure
    // there.
    std::optional<QString> notFound;
    if (page > 1)
        notFound = QStringLiteral("The App Store turned down page ") + QString::number(page) +
                   QStringLiteral(
                       " of this app\u2019s reviews. Its feed may not reach that far (page 1\u2019s "
                       "`lastPage` says how far it goes), or the storefront or app ID may be wrong.");
    const QByteArray body = fetch(url, store, get, notFound);
    const auto parsed = parseReviewsPage(body);
    if (!parsed)
        throw ToolError::badRequest(QStringLiteral(
            "The App Store sent back a reviews page that couldn\u2019t be read. Try again shortly."));
    // Comes after the parse, so an unreadable page is never handed to `remember`, nor is one
    // without reviews. The callback may be unset, hence the second test.
    if (!parsed->reviews.isEmpty() && remember) remember(url, body);
    QJsonObject answer{{QStringLiteral("appId"), appID},
                       {QStringLiteral("country"), store.code},
                       {QStringLiteral("sort"), sort},
                       {QStringLiteral("page"), page},
                       {QStringLiteral("lastPage"), parsed->lastPage ? QJsonValue(*parsed->lastPage) : kNull},
                       {QStringLiteral("reviews"), parsed->reviews}};
    if (parsed->reviews.isEmpty() && page == 1) {
        // Whether the storefront sells the app at all: an empty first page means little otherwise.
        QJsonValue found = kNull;
        // The reviews answer already stands, so a ToolError from this extra lookup is swallowed
        // and appFound stays null: true means found, false means looked up and not found, null
        // means unknown.
        try {
            bool sold = false;
            for (const QJsonObject& result :
                 fetchResults(lookupURL({appID}, store.code), store, get, remember, QStringList{appID}))
                sold = sold || trackID(result) == appID;
            // Assigned only once the loop has ended, so a lookup that throws can't leave a false
            // behind.
            found = sold;
        } catch (const ToolError&) {
        }
        // Present only for an empty first page; elsewhere its absence says nothing about the app.
        answer.insert(QStringLiteral("appFound"), found);
    }
    return answer;
}

}  // namespace orv::mcp
