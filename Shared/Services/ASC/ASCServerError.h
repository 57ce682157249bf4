#pragma once
// An answer of App Store Connect with a status of 300 or more, as the client reads it once, where
// the answer arrives: the status, the entries of the answer's "errors" list and the path of the
// refused request. It is an HTTP error (qsw::httpStatusCode and a catch of qsw::HTTPError see its
// status; its description is "HTTP status <n>"), so callers that only tell statuses apart need
// nothing else; the error texts (ASCErrorText) and the sales probe messages read its entries, and
// the key-role texts its endpoint. Immutable; safe to share between threads.
#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "utils/HTTPError.h"

namespace orv {

class ASCServerError : public qsw::HTTPError {
public:
    // One element of the "errors" list; a member that is not a string reads as absent, and an
    // element that is no object as an entry without members.
    struct Entry {
        std::optional<QString> code;
        std::optional<QString> title;
        std::optional<QString> detail;
        bool operator==(const Entry&) const = default;
    };

    ASCServerError(int status, QList<Entry> errors, QString endpoint);
    // The refused answer's body read as an App Store Connect error document; a body that is no such
    // document gives no entries.
    static ASCServerError fromAnswer(int status, const QByteArray& body, const QString& endpoint);

    int status() const { return statusCode(); }
    const QList<Entry>& errors() const { return m_errors; }
    // The request's path, without host or query ("/v1/analyticsReportRequests").
    const QString& endpoint() const { return m_endpoint; }
    // The first entry's code; nothing when there is no entry or it has no code.
    std::optional<QString> code() const;

    // The error as an ASCServerError; nothing for any other error.
    static const ASCServerError* from(const std::exception& error);

private:
    QList<Entry> m_errors;
    QString m_endpoint;
};

}  // namespace orv
