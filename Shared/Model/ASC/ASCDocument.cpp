#include "Model/ASC/ASCDocument.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <cmath>

namespace orv {

namespace {

std::optional<QString> string(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

}  // namespace

QList<QJsonObject> ASCDocument::dataObjects(const QJsonObject& document) {
    QList<QJsonObject> result;
    const QJsonValue data = document.value(QLatin1String("data"));
    if (!data.isArray()) return result;
    for (const QJsonValue& element : data.toArray())
        if (element.isObject()) result.append(element.toObject());
    return result;
}

std::optional<QJsonObject> ASCDocument::dataObject(const std::optional<QJsonObject>& document) {
    if (!document) return std::nullopt;
    const QJsonValue data = document->value(QLatin1String("data"));
    if (!data.isObject()) return std::nullopt;
    return data.toObject();
}

std::optional<QDateTime> ASCDocument::dateTime(const QJsonValue& value) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!value.isString() || !form.match(value.toString()).hasMatch()) return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date.toUTC();
}

std::optional<qint64> ASCDocument::integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(number);
}

std::optional<ListingVersion> ASCDocument::listingVersion(const QJsonObject& resource) {
    const auto id = string(resource, "id");
    if (!id) return std::nullopt;
    const QJsonObject attributes = resource.value(QLatin1String("attributes")).toObject();
    ListingVersion version;
    version.id = *id;
    version.versionString = string(attributes, "versionString");
    version.state = string(attributes, "appVersionState");
    if (!version.state) version.state = string(attributes, "appStoreState");
    version.platform = string(attributes, "platform");
    version.createdDate = dateTime(attributes.value(QLatin1String("createdDate")));
    const QJsonValue downloadable = attributes.value(QLatin1String("downloadable"));
    if (downloadable.isBool()) version.downloadable = downloadable.toBool();
    return version;
}

QList<ListingVersion> ASCDocument::versions(const QJsonObject& document) {
    QList<ListingVersion> result;
    for (const QJsonObject& resource : dataObjects(document))
        if (auto version = listingVersion(resource)) result.append(*version);
    return result;
}

bool ASCDocument::isLiveResource(const QJsonObject& resource) {
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    if (!attributes.isObject()) return false;
    auto state = string(attributes.toObject(), "state");
    if (!state) state = string(attributes.toObject(), "appStoreState");
    return state && (*state == QLatin1String("READY_FOR_SALE") || *state == QLatin1String("READY_FOR_DISTRIBUTION"));
}

std::optional<QString> ASCDocument::liveAppInfoID(const QJsonObject& document) {
    const QList<QJsonObject> infos = dataObjects(document);
    if (infos.isEmpty()) return std::nullopt;
    QJsonObject chosen = infos.first();
    for (const QJsonObject& info : infos) {
        if (isLiveResource(info)) {
            chosen = info;
            break;
        }
    }
    return string(chosen, "id");
}

std::optional<QString> ASCDocument::primaryLocale(const QJsonObject& document) {
    const auto data = dataObject(document);
    if (!data) return std::nullopt;
    const QJsonValue attributes = data->value(QLatin1String("attributes"));
    if (!attributes.isObject()) return std::nullopt;
    return string(attributes.toObject(), "primaryLocale");
}

std::optional<CustomerReview::Response> ASCDocument::reviewResponse(const QJsonObject& resource) {
    if (string(resource, "type") != QStringLiteral("customerReviewResponses")) return std::nullopt;
    const auto id = string(resource, "id");
    if (!id) return std::nullopt;
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    if (!attributes.isObject()) return std::nullopt;
    const auto body = string(attributes.toObject(), "responseBody");
    if (!body) return std::nullopt;
    CustomerReview::Response response;
    response.id = *id;
    response.body = *body;
    response.lastModifiedDate = dateTime(attributes.toObject().value(QLatin1String("lastModifiedDate")));
    response.state = string(attributes.toObject(), "state");
    return response;
}

std::optional<ListingScreenshot> ASCDocument::screenshot(const QJsonObject& resource) {
    const auto id = string(resource, "id");
    if (!id) return std::nullopt;
    const QJsonObject attributes = resource.value(QLatin1String("attributes")).toObject();
    ListingScreenshot shot;
    shot.id = *id;
    shot.fileName = string(attributes, "fileName");
    shot.checksum = string(attributes, "sourceFileChecksum");
    const QJsonValue delivery = attributes.value(QLatin1String("assetDeliveryState"));
    if (delivery.isObject()) {
        shot.deliveryState = string(delivery.toObject(), "state");
        const QJsonValue errors = delivery.toObject().value(QLatin1String("errors"));
        for (const QJsonValue& entry : errors.toArray()) {
            if (!entry.isObject()) continue;
            if (auto text = string(entry.toObject(), "description")) shot.deliveryErrors.append(*text);
            else if (auto code = string(entry.toObject(), "code")) shot.deliveryErrors.append(*code);
        }
    }
    const QJsonObject asset = attributes.value(QLatin1String("imageAsset")).toObject();
    shot.width = integer(asset.value(QLatin1String("width")));
    shot.height = integer(asset.value(QLatin1String("height")));
    shot.templateURL = string(asset, "templateUrl");
    return shot;
}

}  // namespace orv
