/*
 * Reads a refused answer's body into entries once, so later readers work on plain fields instead
 * of JSON.
 */
#include "Services/ASC/ASCServerError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orv {

namespace {

// Keeps "absent" apart from "empty": a number or null gives nothing, while "" gives an empty
// string.
std::optional<QString> stringMember(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

}  // namespace

ASCServerError::ASCServerError(int status, QList<Entry> errors, QString endpoint)
    : qsw::HTTPError(status), m_errors(std::move(errors)), m_endpoint(std::move(endpoint)) {}

ASCServerError ASCServerError::fromAnswer(int status, const QByteArray& body, const QString& endpoint) {
    QList<Entry> entries;
    // No parse check is needed: a body that is not JSON, such as an HTML page, gives a null
    // document, whose object() and array are empty, so the loop does not run and the status still
    // stands.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    for (const QJsonValue& value : document.object().value(QLatin1String("errors")).toArray()) {
        // An entry that is no object stays in its place, empty.
        const QJsonObject entry = value.toObject();
        entries.append(Entry{stringMember(entry, QLatin1String("code")),
                             stringMember(entry, QLatin1String("title")),
                             stringMember(entry, QLatin1String("detail"))});
    }
    return ASCServerError(status, std::move(entries), endpoint);
}

std::optional<QString> ASCServerError::code() const {
    if (m_errors.isEmpty()) return std::nullopt;
    return m_errors.first().code;
}

// The pointer refers to the caller's exception and owns nothing, so it must not be kept beyond the
// handler that holds the exception.
const ASCServerError* ASCServerError::from(const std::exception& error) {
    return dynamic_cast<const ASCServerError*>(&error);
}

}  // namespace orv
