// The endpoint operations of the client: apps and report requests, versions, review responses and
// screenshots. Each builds its path from checked segments and runs the request rule of send().
#include <QJsonArray>
#include <QSet>

#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerInterface.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"

namespace orv {

namespace {

// Rethrows the captured exception to match it by type. A transport error with another cause gives
// false, as does every other exception. The pointer must not be null, since rethrowing a null one
// is undefined behaviour.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const qsw::TransportError& transport) {
        return transport.isCancelled();
    } catch (...) {
        return false;
    }
}

}  // namespace

// Identifiers go into this body as they are, whereas in a path they pass through segment(). For a
// set "7", reserveScreenshot() gets relationships.appScreenshotSet.data = {type:
// appScreenshotSets, id: "7"}.
QJsonObject ASCServerInterface::resource(const QString& type, const QJsonObject& attributes,
                                         const QString& relationship, const QString& relatedType,
                                         const QString& relatedID) {
    QJsonObject data{{QStringLiteral("type"), type}, {QStringLiteral("attributes"), attributes}};
    // Without a relationship name, relatedType and relatedID are ignored.
    if (!relationship.isEmpty()) {
        const QJsonObject related{{QStringLiteral("type"), relatedType}, {QStringLiteral("id"), relatedID}};
        data.insert(QStringLiteral("relationships"),
                    QJsonObject{{relationship, QJsonObject{{QStringLiteral("data"), related}}}});
    }
    return QJsonObject{{QStringLiteral("data"), data}};
}

// Pages are all fetched before the first object is converted, so a failed later page yields no
// partial list.
QList<ASCApp> ASCServerInterface::apps(const qsw::CancelToken& cancel) {
    QList<ASCApp> result;
    for (const QJsonObject& object :
         getAllPages(QStringLiteral("/v1/apps"), {{QStringLiteral("limit"), QStringLiteral("200")}}, cancel))
        result.append(ASCApp::fromResource(object));
    return result;
}

// Sends no limit, so the server picks the page size; getAllPages() still follows the next links to
// the end.
QList<ASCReportRequest> ASCServerInterface::reportRequests(const QString& appID,
                                                           const qsw::CancelToken& cancel) {
    QList<ASCReportRequest> result;
    const QString path =
        QStringLiteral("/v1/apps/") + segment(appID) + QStringLiteral("/analyticsReportRequests");
    for (const QJsonObject& object : getAllPages(path, {}, cancel))
        result.append(ASCReportRequest::fromResource(object));
    return result;
}

// A 503 on this POST is thrown without a repeat, because the request rule repeats a POST only
// after 429 (and once after a 401). The caller cannot tell from such an error whether the request
// was created.
ASCReportRequest ASCServerInterface::createReportRequest(const QString& appID, ASCAccessType accessType,
                                                         const qsw::CancelToken& cancel) {
    const QJsonObject body = resource(QStringLiteral("analyticsReportRequests"),
                                      {{QStringLiteral("accessType"), accessType.rawValue()}},
                                      QStringLiteral("app"), QStringLiteral("apps"), appID);
    const auto answer =
        send(QStringLiteral("/v1/analyticsReportRequests"), HTTPMethod::post, body, {}, std::nullopt, cancel);
    const auto data = ASCDocument::dataObject(answer);
    // By this point the server has answered with a status below 300, so the request may exist even
    // though this throws.
    if (!data)
        throw ASCError::malformedResponse(
            QStringLiteral("create report request response has no data object"));
    return ASCReportRequest::fromResource(*data);
}

// Reads the apps one after another through the overload taking a single QString. An id given twice
// is read twice and can appear twice in the result.
QStringList ASCServerInterface::reportRequests(const QStringList& forApps, const qsw::CancelToken& cancel) {
    QStringList switchedOff;
    for (const QString& appID : forApps) {
        QList<ASCReportRequest> requests;
        try {
            requests = reportRequests(appID, cancel);
        } catch (...) {
            // A cancel has to leave the loop, or the remaining apps would still be tried. The
            // handlers inside isCancellation() have ended by now, so the bare throw rethrows the
            // original error.
            if (isCancellation(std::current_exception())) throw;
            // A failed read says nothing about the app's state, so the app is not reported as
            // switched off.
            continue;
        }
        // An app with no requests counts as off, since any_of over an empty list is false. So does
        // one whose only ONGOING request was stopped for inactivity.
        const bool on = std::any_of(requests.begin(), requests.end(), [](const ASCReportRequest& request) {
            return request.accessType == QLatin1String("ONGOING") && !request.stoppedDueToInactivity;
        });
        if (!on) switchedOff.append(appID);
    }
    return switchedOff;
}

// Walks the pages itself because ASCDocument::versions() decodes a whole page document. Unlike
// with getAllPages(), a first page without a body fails here instead of giving an empty list.
QList<ListingVersion> ASCServerInterface::appStoreVersions(const QString& appID,
                                                           const qsw::CancelToken& cancel) {
    const QString path = QStringLiteral("/v1/apps/") + segment(appID) + QStringLiteral("/appStoreVersions");
    // Optional so that it can take nextPage()'s result; getDocument() returns or throws, so it
    // holds a value on the first pass.
    std::optional<QJsonObject> page = getDocument(
        path,
        {{QStringLiteral("limit"), QStringLiteral("200")},
         {QStringLiteral("fields[appStoreVersions]"),
          QStringLiteral("versionString,appStoreState,appVersionState,platform,createdDate,downloadable")}},
        cancel);
    QList<ListingVersion> result;
    // Must outlive the loop: nextPage() records each link here, and a link seen before ends in an
    // error instead of endless paging.
    QSet<QString> followed;
    while (true) {
        // An empty array passes and adds nothing; only an absent or differently typed "data"
        // fails.
        if (!page->value(QLatin1String("data")).isArray())
            throw ASCError::malformedResponse(path + QStringLiteral(": missing versions"));
        result.append(ASCDocument::versions(*page));
        // An unparsable next link throws, because ending there would pass off a shortened list as
        // complete.
        page = nextPage(*page, path, followed, UnparsableNext::fails, cancel);
        if (!page) return result;
    }
}

std::optional<QString> ASCServerInterface::createVersion(const QString& appID, const QString& platform,
                                                         const QString& versionString,
                                                         const qsw::CancelToken& cancel) {
    const QJsonObject body =
        resource(QStringLiteral("appStoreVersions"),
                 {{QStringLiteral("platform"), platform}, {QStringLiteral("versionString"), versionString}},
                 QStringLiteral("app"), QStringLiteral("apps"), appID);
    const auto data = ASCDocument::dataObject(
        send(QStringLiteral("/v1/appStoreVersions"), HTTPMethod::post, body, {}, std::nullopt, cancel));
    // None does not mean that nothing was created: a refused request has already thrown inside
    // send().
    if (!data || !data->value(QLatin1String("id")).isString()) return std::nullopt;
    return data->value(QLatin1String("id")).toString();
}

// The review is named only in the body's relationship, so the path carries no identifier.
CustomerReview::Response ASCServerInterface::createReviewResponse(const QString& reviewID,
                                                                  const QString& body,
                                                                  const qsw::CancelToken& cancel) {
    const QJsonObject request =
        resource(QStringLiteral("customerReviewResponses"), {{QStringLiteral("responseBody"), body}},
                 QStringLiteral("review"), QStringLiteral("customerReviews"), reviewID);
    const auto data = ASCDocument::dataObject(send(QStringLiteral("/v1/customerReviewResponses"),
                                                   HTTPMethod::post, request, {}, std::nullopt, cancel));
    const auto response = data ? ASCDocument::reviewResponse(*data) : std::nullopt;
    // Covers both an answer without a data object and one that reviewResponse() cannot decode.
    if (!response) throw ASCError::malformedResponse(QStringLiteral("review response has no data object"));
    return *response;
}

// A 404 is thrown here, unlike in deleteScreenshot().
void ASCServerInterface::deleteReviewResponse(const QString& id, const qsw::CancelToken& cancel) {
    send(QStringLiteral("/v1/customerReviewResponses/") + segment(id), HTTPMethod::delete_, std::nullopt, {},
         std::nullopt, cancel);
}

// First step of an upload: the caller then sends each part with uploadScreenshotPart() and
// finishes with commitScreenshot(). The result is all or nothing, as one unusable part rejects the
// whole reservation.
ScreenshotReservation ASCServerInterface::reserveScreenshot(const QString& setID, const QString& fileName,
                                                            qint64 fileSize, const qsw::CancelToken& cancel) {
    // The size passes through a double, which is exact up to 2^53 bytes.
    const QJsonObject body =
        resource(QStringLiteral("appScreenshots"),
                 {{QStringLiteral("fileName"), fileName}, {QStringLiteral("fileSize"), double(fileSize)}},
                 QStringLiteral("appScreenshotSet"), QStringLiteral("appScreenshotSets"), setID);
    const auto data = ASCDocument::dataObject(
        send(QStringLiteral("/v1/appScreenshots"), HTTPMethod::post, body, {}, std::nullopt, cancel));
    // Built once because each check below throws this same error, including the one for a missing
    // id.
    const ASCError unusable =
        ASCError::malformedResponse(QStringLiteral("screenshot reservation has no upload operations"));
    if (!data || !data->value(QLatin1String("id")).isString()) throw unusable;
    const QJsonValue attributes = data->value(QLatin1String("attributes"));
    // Chaining before the checks is harmless: toObject() on a non-object gives an empty object,
    // whose value is then no array.
    const QJsonValue operations = attributes.toObject().value(QLatin1String("uploadOperations"));
    if (!attributes.isObject() || !operations.isArray() || operations.toArray().isEmpty()) throw unusable;

    ScreenshotReservation reservation;
    reservation.id = data->value(QLatin1String("id")).toString();
    for (const QJsonValue& element : operations.toArray()) {
        if (!element.isObject()) throw unusable;
        const QJsonObject operation = element.toObject();
        const QJsonValue url = operation.value(QLatin1String("url"));
        const auto length = ASCDocument::integer(operation.value(QLatin1String("length")));
        const auto offset = ASCDocument::integer(operation.value(QLatin1String("offset")));
        ScreenshotReservation::Part part;
        part.url = QUrl(url.toString(), QUrl::StrictMode);
        // Length and offset are tested for presence, not for zero: of two parts covering 5000
        // bytes, the first may have offset 0 and length 4000, the second offset 4000 and length
        // 1000. The scheme is tested separately because a relative address such as "/part/1" is a
        // valid QUrl.
        if (!url.isString() || !part.url.isValid() || part.url.scheme().isEmpty() || !length || !offset)
            throw unusable;
        part.length = *length;
        part.offset = *offset;
        // Headers are optional: a missing list leaves none, and an entry without a string name and
        // value is skipped.
        for (const QJsonValue& header : operation.value(QLatin1String("requestHeaders")).toArray()) {
            const QJsonValue name = header.toObject().value(QLatin1String("name"));
            const QJsonValue value = header.toObject().value(QLatin1String("value"));
            if (name.isString() && value.isString()) part.headers.insert(name.toString(), value.toString());
        }
        const QJsonValue method = operation.value(QLatin1String("method"));
        // Without a method in the answer, the part keeps its default.
        if (method.isString()) part.method = method.toString();
        reservation.parts.append(part);
    }
    return reservation;
}

// Call it once every part has been sent, since it declares the file uploaded.
void ASCServerInterface::commitScreenshot(const QString& id, const QString& checksum,
                                          const qsw::CancelToken& cancel) {
    // Written out by hand because resource() has no place for an id, which a JSON:API update must
    // carry in its body as well as in the path.
    const QJsonObject data{
        {QStringLiteral("type"), QStringLiteral("appScreenshots")},
        {QStringLiteral("id"), id},
        {QStringLiteral("attributes"),
         QJsonObject{{QStringLiteral("uploaded"), true}, {QStringLiteral("sourceFileChecksum"), checksum}}}};
    send(QStringLiteral("/v1/appScreenshots/") + segment(id), HTTPMethod::patch,
         QJsonObject{{QStringLiteral("data"), data}}, {}, std::nullopt, cancel);
}

// An empty answer already fails in getDocument(); the check below handles a document that holds no
// usable screenshot.
ListingScreenshot ASCServerInterface::screenshot(const QString& id, const qsw::CancelToken& cancel) {
    const auto data =
        ASCDocument::dataObject(getDocument(QStringLiteral("/v1/appScreenshots/") + segment(id), {}, cancel));
    const auto shot = data ? ASCDocument::screenshot(*data) : std::nullopt;
    if (!shot)
        throw ASCError::malformedResponse(QStringLiteral("screenshot ") + id +
                                          QStringLiteral(" has no data"));
    return *shot;
}

void ASCServerInterface::deleteScreenshot(const QString& id, const qsw::CancelToken& cancel) {
    try {
        send(QStringLiteral("/v1/appScreenshots/") + segment(id), HTTPMethod::delete_, std::nullopt, {},
             std::nullopt, cancel);
    } catch (const std::exception& error) {
        // A 404 can also come from a repeat: if the first try deleted the screenshot but was
        // answered with 503, the second finds it gone. The bare throw keeps the error's own type,
        // which a throw of the std::exception reference would slice off.
        if (qsw::httpStatusCode(error) != 404) throw;
    }
}

}  // namespace orv
