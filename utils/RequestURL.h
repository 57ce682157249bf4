#pragma once
// A request's address as it goes on the wire: the exact encoded text, and its parsed form for the
// parts a client decides on (scheme, host, port, where a redirect leads). QUrl decodes escapes of
// unreserved characters ("%2E" becomes "."), so a URL whose path segment is an escaped "." or ".."
// would read as a path that walks up while the wire carries the escape; this value keeps the text
// exactly as sent, so what the caller and a log see is what the server gets. A plain value.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace qsw {

class RequestURL {
public:
    RequestURL() = default;
    // The URL as QUrl encodes it.
    RequestURL(const QUrl& url);  // NOLINT(google-explicit-constructor): a URL is a request address
    // Exactly `text`; parsed() is its parse.
    static RequestURL fromEncoded(const QByteArray& text);

    QByteArray toEncoded() const { return m_text; }
    QString toString() const { return QString::fromUtf8(m_text); }
    // The path as sent, escapes kept.
    QString path() const;
    const QUrl& parsed() const { return m_url; }
    QString scheme() const { return m_url.scheme(); }
    QString host() const { return m_url.host(); }
    bool isValid() const { return m_url.isValid(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    bool operator==(const RequestURL& other) const { return m_text == other.m_text; }

private:
    QUrl m_url;
    QByteArray m_text;
};

}  // namespace qsw
