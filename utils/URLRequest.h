#pragma once
// One HTTP request as the client builds and sends it: URL, method, headers, optional body and the
// idle limit. Header names compare without regard to letter case; setting a header replaces any
// value under the same name. A plain value; copy freely.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

#include "utils/QSWServerInterfaceLogOption.h"
#include "utils/RequestURL.h"

namespace qsw {

class URLRequest {
public:
    enum class CachePolicy {
        useProtocolCachePolicy,
        // Always load from the origin. The client keeps no cache, so this only records the intent.
        reloadIgnoringLocalCacheData,
    };

    URLRequest() = default;
    explicit URLRequest(QUrl url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = 60.0);

    // The address exactly as it goes on the wire (see RequestURL): a request built from text keeps
    // that text, an escaped "." or ".." segment included; url().parsed() is its QUrl form.
    RequestURL url() const { return m_url; }
    void setURL(const QUrl& url) { m_url = url; }
    QByteArray encodedURL() const { return m_url.toEncoded(); }
    void setEncodedURL(const QByteArray& text) { m_url = RequestURL::fromEncoded(text); }
    // `encodedURL` as a log line may show it: without user name and password.
    static QString loggableURL(const QByteArray& encodedURL);
    QString httpMethod() const { return m_httpMethod; }
    void setHTTPMethod(const QString& method) { m_httpMethod = method; }
    CachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(CachePolicy policy) { m_cachePolicy = policy; }
    // Seconds without any data moving after which the transfer fails; not a limit on its length.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    // Seconds the whole exchange may take, however steadily data moves; 0 (the default) sets no
    // limit. A server that sends a byte now and then passes the idle limit, never this one.
    double deadlineInterval() const { return m_deadlineInterval; }
    void setDeadlineInterval(double seconds) { m_deadlineInterval = seconds; }
    // The most body bytes the answer may have once decoded (a compressed answer counts inflated);
    // 0 (the default) sets no limit. One byte more fails the transfer.
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    const std::optional<QByteArray>& httpBody() const { return m_httpBody; }
    void setHTTPBody(std::optional<QByteArray> body) { m_httpBody = std::move(body); }

    // Headers in the order they were first set, with the name as first given.
    const QList<QPair<QString, QString>>& allHTTPHeaderFields() const { return m_headers; }
    std::optional<QString> value(const QString& headerField) const;
    void setValue(const QString& value, const QString& headerField);
    void removeValue(const QString& headerField);

    // Whether a header's value is a credential or cookie, which no log line may show.
    static bool isSecretHeader(const QString& headerField);

    // The log text for the given categories: absent for no categories or exactly [error]; else the
    // request line ("⬆️ <method>: <url>", the URL without user info), the body when it is UTF-8 text and
    // the headers (secret values masked), each as the categories ask and each ended by "\n".
    std::optional<QString> logDescription(const QSWServerInterfaceLogOptions& options) const;
    // Writes the log text for [all] to stderr, or "<nil>".
    void printLogDescription() const;

private:
    RequestURL m_url;
    QString m_httpMethod = QStringLiteral("GET");
    CachePolicy m_cachePolicy = CachePolicy::useProtocolCachePolicy;
    double m_timeoutInterval = 60.0;
    double m_deadlineInterval = 0;
    qint64 m_maxBodyBytes = 0;
    std::optional<QByteArray> m_httpBody;
    QList<QPair<QString, QString>> m_headers;
};

}  // namespace qsw
