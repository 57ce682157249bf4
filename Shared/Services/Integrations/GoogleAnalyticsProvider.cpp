/*
 * Reads Google Analytics for one integration: it exchanges a stored refresh token for access
 * tokens, lists the properties an account can see, and fetches daily metrics for one of them. Both
 * public requests start with accessToken, which reuses a cached token until it nears its expiry,
 * and both pass HTTP failures through mapAPIError to turn them into integration errors where the
 * answer allows it. fetchDailyRows sends one report per metric group, has parseReport read each,
 * and merges them by day. The token cache is the state that changes here, and a mutex guards it.
 */
#include "Services/Integrations/GoogleAnalyticsProvider.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <cmath>
#include <memory>

#include "Services/ASC/BaseServerInterface.h"
#include "Services/Integrations/GoogleOAuth.h"
#include "platform/AppLog.h"
#include "platform/KeychainStoreError.h"
#include "platform/ServiceBaseURL.h"
#include "utils/HTTPError.h"

namespace orv {

namespace {

using Server = qsw::QSWServerInterface;

// Tokens are renewed this long before they run out, so a request never carries a dying one.
constexpr qint64 tokenMargin = 60;

// Strips every trailing slash, since the endpoints appended later begin with one. A path of just
// “/” becomes empty.
QUrl trimmedBase(const QUrl& standard, const char* variable, const QString& prefix) {
    QUrl root = ServiceBaseURL::resolve(standard, variable, prefix);
    QString path = root.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    root.setPath(path);
    return root;
}

// The day of a GA "date" dimension value: exactly eight digits, yyyyMMdd.
std::optional<QString> dayOf(const QString& value) {
    if (value.size() != 8) return std::nullopt;
    for (const QChar c : value)
        if (c < u'0' || c > u'9') return std::nullopt;
    // “20240305” becomes “2024-03-05”. In this form text order is date order, which the sorted map
    // in fetchDailyRows relies on.
    return value.left(4) + QLatin1Char('-') + value.mid(4, 2) + QLatin1Char('-') + value.right(2);
}

}  // namespace

// Each inner list is sent as one report request. Its order matters too, because parseReport falls
// back to it for naming values when the answer has no usable headers.
const QList<QStringList>& GoogleAnalyticsProvider::metricGroups() {
    static const QList<QStringList> groups = {
        {QStringLiteral("activeUsers"), QStringLiteral("newUsers"), QStringLiteral("sessions"),
         QStringLiteral("screenPageViews"), QStringLiteral("userEngagementDuration")},
        {QStringLiteral("active1DayUsers"), QStringLiteral("active7DayUsers"),
         QStringLiteral("active28DayUsers")},
    };
    return groups;
}

QUrl GoogleAnalyticsProvider::oauthBaseURL() {
    return trimmedBase(QUrl(QStringLiteral("https://oauth2.googleapis.com")), oauthOverrideVariable,
                       QStringLiteral("Google sign-in"));
}

// Shares its override variable with dataAPIBaseURL, so one setting redirects both the property
// list and the reports.
QUrl GoogleAnalyticsProvider::adminAPIBaseURL() {
    return trimmedBase(QUrl(QStringLiteral("https://analyticsadmin.googleapis.com")), dataAPIOverrideVariable,
                       QStringLiteral("Google Analytics"));
}

QUrl GoogleAnalyticsProvider::dataAPIBaseURL() {
    return trimmedBase(QUrl(QStringLiteral("https://analyticsdata.googleapis.com")), dataAPIOverrideVariable,
                       QStringLiteral("Google Analytics"));
}

// The exact text is the keychain lookup key: changing the upper case, the missing braces or the
// suffix would leave tokens already saved under it unfound.
QString GoogleAnalyticsProvider::refreshTokenAccount(const QUuid& integrationID) {
    return integrationID.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("/refreshToken");
}

// An empty clock is replaced by the current UTC time, so now() can call it without a check.
GoogleAnalyticsProvider::GoogleAnalyticsProvider(Integration integration, KeychainStore keychain, Clock clock)
    : m_integration(std::move(integration)),
      m_keychain(std::move(keychain)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

QDateTime GoogleAnalyticsProvider::now() const {
    return m_clock();
}

GoogleAnalyticsProvider::TokenState GoogleAnalyticsProvider::tokenState() const {
    QMutexLocker lock(&m_tokenMutex);
    return m_tokenState;
}

void GoogleAnalyticsProvider::setTokenState(const TokenState& state) {
    QMutexLocker lock(&m_tokenMutex);
    m_tokenState = state;
}

// Returns the cached token while it is fresh, otherwise trades the refresh token for a new one.
// The lock is released before the keychain and network work, so a slow request does not block
// other users of the state. Threads that find the token stale together may each renew it; each
// returns its own, and the last one stored stays cached.
QString GoogleAnalyticsProvider::accessToken(const qsw::CancelToken& cancel) {
    {
        QMutexLocker lock(&m_tokenMutex);
        // With a margin of 60, a token with 61 seconds left is still used and one with 60 is
        // renewed.
        if (m_tokenState.accessToken && now().secsTo(m_tokenState.expiry) > tokenMargin)
            return *m_tokenState.accessToken;
    }
    QString refreshToken;
    try {
        refreshToken = m_keychain.string(refreshTokenAccount(m_integration.id));
    } catch (const KeychainStoreError& e) {
        // Only an absent item counts as a missing sign-in, handled by the empty check below. Other
        // keychain failures go on to the caller, so they are not mistaken for a signed-out state.
        if (e.kind() != KeychainStoreError::Kind::notFound) throw;
    }
    if (refreshToken.isEmpty()) throw IntegrationError::missingCredential(QStringLiteral("Google sign-in"));
    const QString clientID = m_integration.settings.value(QStringLiteral("clientID"));
    if (clientID.isEmpty()) throw IntegrationError::missingCredential(QStringLiteral("OAuth client ID"));

    const GoogleOAuth::Tokens tokens =
        GoogleOAuth::requestTokens({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                    {QStringLiteral("refresh_token"), refreshToken},
                                    {QStringLiteral("client_id"), clientID}},
                                   now(), cancel);
    // Token and expiry change under one lock, so no reader pairs the new token with the old
    // expiry.
    QMutexLocker lock(&m_tokenMutex);
    m_tokenState.accessToken = tokens.accessToken;
    m_tokenState.expiry = tokens.expiresAt;
    return tokens.accessToken;
}

// Translates Google's JSON error object. An empty result means the body had no such object or no
// message text, and the callers then rethrow the original HTTP error, even for a 401.
std::optional<IntegrationError> GoogleAnalyticsProvider::mapAPIError(const qsw::HTTPError& error) {
    const auto body = GoogleOAuth::answerObject(error.response());
    if (!body) return std::nullopt;
    const QJsonValue errorValue = body->value(QLatin1String("error"));
    if (!errorValue.isObject()) return std::nullopt;
    const QJsonObject details = errorValue.toObject();
    const QJsonValue messageValue = details.value(QLatin1String("message"));
    if (!messageValue.isString()) return std::nullopt;
    const QString message = messageValue.toString();
    const QJsonValue statusValue = details.value(QLatin1String("status"));
    QStringList reasons;
    // Absent or oddly typed details turn into empty arrays and objects in Qt, so they simply add
    // no reason.
    for (const QJsonValue& detail : details.value(QLatin1String("details")).toArray())
        if (const QJsonValue reason = detail.toObject().value(QLatin1String("reason")); reason.isString())
            reasons << reason.toString();

    // Must come before the status checks: Google can answer 403 for a disabled API, which would
    // otherwise be reported as a lack of authorisation that signing in again cannot cure.
    if (reasons.contains(QLatin1String("SERVICE_DISABLED")) ||
        reasons.contains(QLatin1String("RATE_LIMIT_EXCEEDED")))
        return IntegrationError::providerRefused(message);
    if (error.statusCode() == 401 || error.statusCode() == 403)
        return IntegrationError::notAuthorized(message);
    if (!statusValue.isString()) return IntegrationError::providerRefused(message);
    const QString status = statusValue.toString();
    // Catches answers whose body names an authorisation failure although the HTTP code is neither
    // 401 nor 403.
    if (status == QLatin1String("UNAUTHENTICATED") || status == QLatin1String("PERMISSION_DENIED"))
        return IntegrationError::notAuthorized(message);
    return IntegrationError::providerRefused(message);
}

QList<IntegrationResource> GoogleAnalyticsProvider::listResources(const qsw::CancelToken& cancel) {
    const QString token = accessToken(cancel);
    BaseServerInterface adminAPI;
    adminAPI.setBaseURL(adminAPIBaseURL());
    adminAPI.setAccessToken(token);
    Server::Reply reply;
    try {
        reply = adminAPI.sendRequest(QStringLiteral("/v1beta/accountSummaries"), {}, {},
                                     {{QStringLiteral("pageSize"), QStringLiteral("200")}}, std::nullopt,
                                     Server::HTTPMethod::get, cancel);
    } catch (const qsw::HTTPError& e) {
        // Throws the translated error if there is one; the bare throw keeps the original HTTP
        // error otherwise.
        if (auto mapped = mapAPIError(e)) throw *mapped;
        throw;
    }
    QList<IntegrationResource> resources;
    const auto answer = GoogleOAuth::answerObject(reply.map);
    // An answer without a JSON object gives an empty list here, whereas fetchDailyRows treats it
    // as an error.
    if (!answer) return resources;
    // Only one page is requested, so a further page is logged and not followed.
    if (answer->value(QLatin1String("nextPageToken")).isString())
        ORV_LOG(
            QStringLiteral("Integrations: Google lists more than 200 Analytics accounts; only the first 200 "
                           "are offered"));
    for (const QJsonValue& accountValue : answer->value(QLatin1String("accountSummaries")).toArray()) {
        const QJsonObject account = accountValue.toObject();
        const QJsonValue group = account.value(QLatin1String("displayName"));
        for (const QJsonValue& propertyValue : account.value(QLatin1String("propertySummaries")).toArray()) {
            const QJsonObject property = propertyValue.toObject();
            const QJsonValue resourceName = property.value(QLatin1String("property"));
            if (!resourceName.isString()) continue;
            const QStringList pieces = resourceName.toString().split(u'/', Qt::SkipEmptyParts);
            IntegrationResource resource;
            // “properties/1234” gives “1234”. The bare number is what fetchDailyRows expects, as
            // it adds the “properties/” part itself.
            resource.id = pieces.isEmpty() ? resourceName.toString() : pieces.last();
            const QJsonValue name = property.value(QLatin1String("displayName"));
            resource.name = name.isString() ? name.toString() : resource.id;
            if (group.isString()) resource.groupName = group.toString();
            resources.append(resource);
        }
    }
    return resources;
}

// Turns a report into one entry per usable row, in answer order. Values are matched to names by
// position, so names and metricValues must run in the same order.
QList<QPair<QString, QMap<QString, double>>> GoogleAnalyticsProvider::parseReport(const QJsonObject& answer,
                                                                                  const QStringList& asked) {
    QList<QPair<QString, QMap<QString, double>>> parsed;
    const QJsonValue rows = answer.value(QLatin1String("rows"));
    if (!rows.isArray()) return parsed;

    QStringList names = asked;
    if (const QJsonValue headers = answer.value(QLatin1String("metricHeaders")); headers.isArray()) {
        const QJsonArray array = headers.toArray();
        // Headers replace the requested names only when every element is an object; otherwise the
        // requested order stands.
        if (std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); })) {
            names.clear();
            for (const QJsonValue& header : array)
                if (const QJsonValue name = header.toObject().value(QLatin1String("name")); name.isString())
                    names << name.toString();
        }
    }

    for (const QJsonValue& rowValue : rows.toArray()) {
        if (!rowValue.isObject()) continue;
        const QJsonObject row = rowValue.toObject();
        const QJsonArray dimensions = row.value(QLatin1String("dimensionValues")).toArray();
        if (dimensions.isEmpty() || !dimensions.first().isObject()) continue;
        const QJsonValue dateValue = dimensions.first().toObject().value(QLatin1String("value"));
        const auto day = dateValue.isString() ? dayOf(dateValue.toString()) : std::nullopt;
        // A row whose first dimension is no eight-digit date is dropped, since its values could
        // not be assigned to a day.
        if (!day) continue;
        const QJsonArray metrics = row.value(QLatin1String("metricValues")).toArray();
        QMap<QString, double> values;
        // Bounded by the shorter list, so surplus names or values are ignored.
        for (qsizetype i = 0; i < names.size() && i < metrics.size(); ++i) {
            const QJsonValue text = metrics.at(i).toObject().value(QLatin1String("value"));
            if (!text.isString()) continue;
            bool ok = false;
            const double number = text.toString().trimmed().toDouble(&ok);
            if (ok && std::isfinite(number)) values.insert(names.at(i), number);
        }
        // Appended even without any values, so the day still appears in the merged result.
        parsed.append({*day, values});
    }
    return parsed;
}

// Returns one row per day that some report mentions. An error in any group's request leaves the
// function by exception, so callers never get rows from only some of the groups.
QList<IntegrationDailyRow> GoogleAnalyticsProvider::fetchDailyRows(const QString& resourceID,
                                                                   const QString& from,
                                                                   const QString& through,
                                                                   const qsw::CancelToken& cancel) {
    const QString token = accessToken(cancel);
    BaseServerInterface dataAPI;
    dataAPI.setBaseURL(dataAPIBaseURL());
    dataAPI.setAccessToken(token);
    const QString endpoint = QStringLiteral("/v1beta/properties/") + Server::pathSegment(resourceID) +
                             QStringLiteral(":runReport");

    QMap<QString, QMap<QString, double>> byDay;
    for (const QStringList& group : metricGroups()) {
        QJsonArray metrics;
        for (const QString& name : group) metrics.append(QJsonObject{{QStringLiteral("name"), name}});
        // The date is the only dimension, so rows are split by day alone and parseReport finds the
        // day in first position.
        const QJsonObject body{
            {QStringLiteral("dateRanges"), QJsonArray{QJsonObject{{QStringLiteral("startDate"), from},
                                                                  {QStringLiteral("endDate"), through}}}},
            {QStringLiteral("dimensions"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("date")}}}},
            {QStringLiteral("metrics"), metrics},
            {QStringLiteral("limit"), 100000},
        };
        Server::Reply reply;
        try {
            reply =
                dataAPI.sendRequest(endpoint, body, {}, {}, std::nullopt, Server::HTTPMethod::post, cancel);
        } catch (const qsw::HTTPError& e) {
            if (auto error = mapAPIError(e)) throw *error;
            throw;
        }
        const auto answer = GoogleOAuth::answerObject(reply.map);
        if (!answer) throw IntegrationError::malformedResponse(QStringLiteral("runReport returned no body"));
        for (const auto& [day, values] : parseReport(*answer, group)) {
            // Creates the day on first sight and adds to it afterwards. The groups have no metric
            // in common, so the second report extends the day's values: activeUsers from the first
            // ends up beside active7DayUsers from the second.
            QMap<QString, double>& merged = byDay[day];
            for (auto it = values.cbegin(); it != values.cend(); ++it) merged.insert(it.key(), it.value());
        }
    }

    QList<IntegrationDailyRow> result;
    // QMap iterates in key order, so the rows come out from the oldest day to the newest, whatever
    // order Google sent.
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        result.append(IntegrationDailyRow{it.key(), it.value()});
    return result;
}

}  // namespace orv
