// The two exchanges of the client that carry files rather than JSON documents: the daily sales
// report download (the request rule, which here also repeats dropped connections) and the upload of
// one reserved screenshot part (sent to App Store Connect's upload host without our token).
#include <QUrlQuery>

#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/Formats/Gzip.h"
#include "utils/HTTPError.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

// Builds the exact URL and headers for two file transfers and passes them on through the
// overrideURL option. The report download maps its kind to a type and version here, sends under
// the shared request rule and turns two HTTP statuses into outcomes instead of errors. The
// screenshot upload first checks the scheme, host, method and headers named by the reservation,
// then sends through a separate client.
std::pair<QString, QString> reportTypeAndVersion(SalesReportKind kind) {
    switch (kind) {
        case SalesReportKind::sales:
            return {QStringLiteral("SALES"), QStringLiteral("1_0")};
        case SalesReportKind::subscription:
            return {QStringLiteral("SUBSCRIPTION"), QStringLiteral("1_3")};
        case SalesReportKind::subscriptionEvent:
            return {QStringLiteral("SUBSCRIPTION_EVENT"), QStringLiteral("1_4")};
    }
    // Reached only by a value outside the enumerators, which is then treated as a sales report.
    return {QStringLiteral("SALES"), QStringLiteral("1_0")};
}

// Body bytes that already are gzip pass unchanged and others are compressed. If compressing
// throws, the plain bytes come back, so a reader of the report cannot count on gzip in every case.
QByteArray gzipForm(const QByteArray& body) {
    // The size test keeps the two index reads in range. The casts matter where char is signed:
    // there 0x8B reads as -117 and would never equal 139.
    if (body.size() >= 2 && uchar(body[0]) == 0x1F && uchar(body[1]) == 0x8B) return body;
    try {
        return gzipped(body);
    } catch (const std::exception&) {
        return body;
    }
}

// Fields a reservation may not set on our request: credentials and the connection's own framing.
bool isForbiddenUploadHeader(const QString& name) {
    static const QStringList forbidden = {QStringLiteral("authorization"),
                                          QStringLiteral("proxy-authorization"),
                                          QStringLiteral("cookie"),
                                          QStringLiteral("connection"),
                                          QStringLiteral("keep-alive"),
                                          QStringLiteral("proxy-connection"),
                                          QStringLiteral("te"),
                                          QStringLiteral("trailer"),
                                          QStringLiteral("transfer-encoding"),
                                          QStringLiteral("upgrade"),
                                          QStringLiteral("host"),
                                          QStringLiteral("content-length"),
                                          QStringLiteral("expect")};
    // Header names ignore case, and stray spaces are cut too, so " Host " is caught like "host".
    return forbidden.contains(name.trimmed().toLower());
}

}  // namespace

// Returns a report, or an outcome with an empty body for 404 and 410. Every other failure is
// thrown, so callers have to handle both ways.
SalesReportDownload ASCServerInterface::salesReport(const QString& vendorNumber, SalesReportKind kind,
                                                    const QString& date, const qsw::CancelToken& cancel) {
    const QString path = QStringLiteral("/v1/salesReports");
    const auto base = baseURL();
    if (!base || !base->isValid() || base->host().isEmpty())
        throw ASCError::malformedResponse(path + QStringLiteral(": could not be built as a URL"));
    const auto [reportType, version] = reportTypeAndVersion(kind);
    QUrl url = *base;
    url.setPath(path);
    QUrlQuery query;
    const QList<QPair<QString, QString>> items = {
        {QStringLiteral("filter[frequency]"), QStringLiteral("DAILY")},
        {QStringLiteral("filter[reportType]"), reportType},
        {QStringLiteral("filter[reportSubType]"), QStringLiteral("SUMMARY")},
        {QStringLiteral("filter[vendorNumber]"), vendorNumber},
        {QStringLiteral("filter[reportDate]"), date},
        {QStringLiteral("filter[version]"), version}};
    // Names and values are encoded before they enter the query, so "filter[version]" becomes
    // "filter%5Bversion%5D" and a character such as & in a value cannot start a new item.
    for (const auto& [name, value] : items)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // The text is already encoded. Strict mode takes it as it stands, where the tolerant default
    // would try to mend it.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!url.isValid())
        throw ASCError::malformedResponse(path + QStringLiteral(": could not be built as a URL"));

    const RequestOptionMap options{{RequestOptions::overrideURL, url}};
    const HTTPHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/a-gzip")}};
    try {
        const RawReply reply = sendUnderRule(path, {}, headers, {}, options, HTTPMethod::get, true, cancel,
                                             salesTransferLimits());
        return {SalesReportDownload::Outcome::report, gzipForm(reply.body)};
    } catch (const std::exception& error) {
        // Neither status is repeated by the rule, so it hands them on as they came.
        const std::optional<int> status = qsw::httpStatusCode(error);
        // An error without an HTTP status leaves the optional empty, which equals neither number,
        // so it reaches the rethrow with its type intact.
        if (status == 404) return {SalesReportDownload::Outcome::notFound, {}};
        if (status == 410) return {SalesReportDownload::Outcome::gone, {}};
        throw;
    }
}

// Checks everything the reservation supplies before a connection is opened. It returns nothing: a
// failed send surfaces as the exception of sendRequest.
void ASCServerInterface::uploadScreenshotPart(const ScreenshotReservation::Part& part,
                                              const QByteArray& bytes, const qsw::CancelToken& cancel) {
    // Plain http only between loopback hosts: a local stand-in for App Store Connect and its uploads.
    const auto base = baseURL();
    const bool localStandIn =
        base && base->scheme() == QLatin1String("http") && qsw::isLoopbackHost(base->host()) &&
        part.url.scheme().toLower() == QLatin1String("http") && qsw::isLoopbackHost(part.url.host());
    // The host is tested for https and the local case alike, since a URL can have a valid scheme
    // and no host.
    if ((part.url.scheme().toLower() != QLatin1String("https") && !localStandIn) || part.url.host().isEmpty())
        throw ASCError::malformedResponse(QStringLiteral("screenshot upload address is not https"));
    static const QMap<QString, HTTPMethod> methods = {{QStringLiteral("PUT"), HTTPMethod::put},
                                                      {QStringLiteral("POST"), HTTPMethod::post},
                                                      {QStringLiteral("PATCH"), HTTPMethod::patch}};
    // Upper-cased first, so "put" finds PUT; a method missing from the table, such as GET, is
    // refused.
    const auto method = methods.constFind(part.method.toUpper());
    if (method == methods.constEnd())
        throw ASCError::malformedResponse(QStringLiteral("screenshot upload method is not supported"));
    HTTPHeaders headers;
    // Forbidden fields are dropped without an error and the upload goes on with the rest.
    for (auto it = part.headers.constBegin(); it != part.headers.constEnd(); ++it)
        if (!isForbiddenUploadHeader(it.key())) headers.insert(it.key(), it.value());
    // A client of its own: it holds no token, and skipAuthHeader keeps it that way.
    BaseServerInterface uploader;
    const RequestOptionMap options{{RequestOptions::overrideURL, part.url},
                                   {RequestOptions::skipAuthHeader, true}};
    // The path stays empty because overrideURL already holds the full address of the part.
    uploader.sendRequest(QString(), bytes, headers, {}, options, *method, cancel);
}

}  // namespace orv
