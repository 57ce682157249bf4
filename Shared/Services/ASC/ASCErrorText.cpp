/*
 * Turns a caught failure into text for the user. Each overload taking a std::exception_ptr unwraps
 * it through withError and hands it to its std::exception twin, so the rules stand once. Those
 * rules read the status, endpoint and entries that ASCServerError::from finds, and errors of other
 * types fall through to the more general wording. Server words and general descriptions pass
 * through AppLog::redactSecrets on the way out, while the fixed role sentences need no redaction.
 */
#include "Services/ASC/ASCErrorText.h"

#include <QStringList>

#include "Services/ASC/ASCServerError.h"
#include "platform/AppLog.h"
#include "utils/Error.h"
#include "utils/HTTPError.h"

namespace orv {

namespace {

// The error entries of an App Store Connect refusal; none for any other error.
QList<ASCServerError::Entry> errorEntries(const std::exception& error) {
    // The list comes back as a copy, so it does not depend on how long the exception lives.
    const ASCServerError* refusal = ASCServerError::from(error);
    return refusal ? refusal->errors() : QList<ASCServerError::Entry>();
}

// Treats an empty string like an absent one, so message() moves on from an empty detail to the
// title and details() joins no blank parts.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// Rethrowing is the one way to reach the object behind an exception_ptr. A null pointer, or a
// thrown value not derived from std::exception, ends at the last line, so f is handed a real
// exception in those cases too.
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

std::optional<QString> ASCErrorText::errorCode(const std::exception& error) {
    const ASCServerError* refusal = ASCServerError::from(error);
    return refusal ? refusal->code() : std::nullopt;
}

// A 403 with another code, or on an endpoint not matched below, gives nothing, and message() then
// uses the server's words.
std::optional<ASCKeyAccess> ASCErrorText::deniedAccess(const std::exception& error) {
    const ASCServerError* refusal = ASCServerError::from(error);
    if (!refusal || refusal->status() != 403) return std::nullopt;
    const auto code = refusal->code();
    if (code && *code != QLatin1String("FORBIDDEN_ERROR")) return std::nullopt;
    const QString& endpoint = refusal->endpoint();
    // The exact path is tested first because it also contains "analyticsReport".
    // "/v1/analyticsReportRequests" gives reportRequests, whereas
    // "/v1/apps/1/analyticsReportRequests" fails the equality and gives analyticsReports.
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
    // The role sentence comes before the server's entries, so a role refusal reads the same
    // whatever words came with it.
    if (const auto access = deniedAccess(error)) return keyRoleMessage(*access);
    // The server's words may repeat the request's token: they leave here without it.
    const QList<ASCServerError::Entry> entries = errorEntries(error);
    if (!entries.isEmpty()) {
        if (auto detail = nonEmpty(entries.first().detail)) return AppLog::redactSecrets(*detail);
        if (auto title = nonEmpty(entries.first().title)) return AppLog::redactSecrets(*title);
    }
    // An answer without words of its own: the status, in a sentence a user can read ("HTTP status
    // 404" is the log's form).
    if (const std::optional<int> status = qsw::httpStatusCode(error))
        return QStringLiteral("App Store Connect answered with an error (HTTP %1).").arg(*status);
    // DomainError's localizedDescription() is its description(): the root covers both.
    return AppLog::redactSecrets(qsw::describe(error));
}

QString ASCErrorText::message(const std::exception_ptr& error) {
    return withError(error, [](const std::exception& e) { return message(e); });
}

// An entry without text adds no line, so no stray separators appear. Entries with title "A" and
// detail "B", then nothing, then title "C" give "A — B; C".
std::optional<QString> ASCErrorText::details(const std::exception& error) {
    QStringList lines;
    for (const ASCServerError::Entry& entry : errorEntries(error)) {
        QStringList parts;
        if (auto title = nonEmpty(entry.title)) parts.append(*title);
        if (auto detail = nonEmpty(entry.detail)) parts.append(*detail);
        if (!parts.isEmpty()) lines.append(parts.join(QStringLiteral(" \u2014 ")));
    }
    if (lines.isEmpty()) return std::nullopt;
    return AppLog::redactSecrets(lines.join(QStringLiteral("; ")));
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
    // Reached just for a value outside the cases above; a new ASCKeyAccess value needs its own
    // case or its message is empty.
    return {};
}

// A refused reportRequests has no effect here: a list holding it alone still gives both
// capabilities.
QList<ASCKeyAccess> ASCErrorText::missing(const QList<ASCKeyAccess>& refused) {
    QList<ASCKeyAccess> result;
    for (ASCKeyAccess access : {ASCKeyAccess::analyticsReports, ASCKeyAccess::listing})
        if (!refused.contains(access)) result.append(access);
    return result;
}

}  // namespace orv
