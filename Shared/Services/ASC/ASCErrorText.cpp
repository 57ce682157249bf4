#include "Services/ASC/ASCErrorText.h"

#include <QJsonArray>

#include "Services/ASC/ASCServerInterface.h"
#include "platform/Error.h"
#include "utils/DomainError.h"
#include "utils/Error.h"
#include "utils/HTTPError.h"
#include "utils/QSWServerInterfaceError.h"

namespace orv {

namespace {

QVariantMap userInfo(const std::exception& error) {
    if (const auto* domainError = dynamic_cast<const qsw::DomainError*>(&error))
        return domainError->userInfo();
    return {};
}

QJsonArray errorEntries(const std::exception& error) {
    const QVariant body = userInfo(error).value(QLatin1String(qsw::QSWServerInterfaceError::responseKey));
    return QJsonObject::fromVariantMap(body.toMap()).value(QLatin1String("errors")).toArray();
}

std::optional<QString> nonEmptyString(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

template <typename F>
auto withError(const std::exception_ptr& error, F f) -> decltype(f(std::declval<const std::exception&>())) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return f(e);
    } catch (...) {
    }
    return f(std::runtime_error("Unknown error"));
}

}  // namespace

std::optional<QJsonObject> ASCErrorText::firstError(const std::exception& error) {
    const QJsonArray entries = errorEntries(error);
    if (entries.isEmpty() || !entries.first().isObject()) return std::nullopt;
    return entries.first().toObject();
}

std::optional<QString> ASCErrorText::errorCode(const std::exception& error) {
    const auto first = firstError(error);
    if (!first || !first->value(QLatin1String("code")).isString()) return std::nullopt;
    return first->value(QLatin1String("code")).toString();
}

std::optional<ASCKeyAccess> ASCErrorText::deniedAccess(const std::exception& error) {
    if (qsw::httpStatusCode(error) != 403) return std::nullopt;
    const auto code = errorCode(error);
    if (code && *code != QLatin1String("FORBIDDEN_ERROR")) return std::nullopt;
    const QVariant endpointValue = userInfo(error).value(QLatin1String(ASCServerInterface::endpointKey));
    if (endpointValue.typeId() != QMetaType::QString) return std::nullopt;
    const QString endpoint = endpointValue.toString();
    if (endpoint == QLatin1String("/v1/analyticsReportRequests")) return ASCKeyAccess::reportRequests;
    if (endpoint.contains(QLatin1String("analyticsReport"))) return ASCKeyAccess::analyticsReports;
    if (endpoint.contains(QLatin1String("appInfo")) || endpoint.contains(QLatin1String("appStoreVersion")))
        return ASCKeyAccess::listing;
    return std::nullopt;
}

std::optional<ASCKeyAccess> ASCErrorText::deniedAccess(const std::exception_ptr& error) {
    return withError(error, [](const std::exception& e) { return deniedAccess(e); });
}

QString ASCErrorText::message(const std::exception& error) {
    if (const auto access = deniedAccess(error)) return keyRoleMessage(*access);
    if (const auto first = firstError(error)) {
        if (auto detail = nonEmptyString(*first, "detail")) return *detail;
        if (auto title = nonEmptyString(*first, "title")) return *title;
    }
    // DomainError's localizedDescription() is its description(): the root covers both.
    return qsw::describe(error);
}

QString ASCErrorText::message(const std::exception_ptr& error) {
    return withError(error, [](const std::exception& e) { return message(e); });
}

std::optional<QString> ASCErrorText::details(const std::exception& error) {
    QStringList lines;
    for (const QJsonValue& entry : errorEntries(error)) {
        if (!entry.isObject()) continue;
        QStringList parts;
        if (auto title = nonEmptyString(entry.toObject(), "title")) parts.append(*title);
        if (auto detail = nonEmptyString(entry.toObject(), "detail")) parts.append(*detail);
        if (!parts.isEmpty()) lines.append(parts.join(QStringLiteral(" \u2014 ")));
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(QStringLiteral("; "));
}

QString ASCErrorText::keyRoleMessage(ASCKeyAccess access) {
    switch (access) {
        case ASCKeyAccess::analyticsReports:
            return QStringLiteral(
                "This account\u2019s API key isn\u2019t allowed to read analytics reports, which requires "
                "a key with the Sales and Reports, Finance, or Admin role.");
        case ASCKeyAccess::reportRequests:
            return QStringLiteral(
                "This account\u2019s API key isn\u2019t allowed to enable analytics reports for this "
                "app, which requires a key with the Admin role.");
        case ASCKeyAccess::listing:
            return QStringLiteral(
                "This account\u2019s API key isn\u2019t allowed to read or edit the App Store listing, "
                "which requires a key with the Marketing, App Manager, or Admin role.");
    }
    return {};
}

QList<ASCKeyAccess> ASCErrorText::missing(const QList<ASCKeyAccess>& refused) {
    QList<ASCKeyAccess> result;
    for (ASCKeyAccess access : {ASCKeyAccess::analyticsReports, ASCKeyAccess::listing})
        if (!refused.contains(access)) result.append(access);
    return result;
}

}  // namespace orv
