#include "utils/RequestURL.h"

namespace qsw {

RequestURL::RequestURL(const QUrl& url) : m_url(url), m_text(url.toEncoded()) {}

RequestURL RequestURL::fromEncoded(const QByteArray& text) {
    RequestURL url;
    url.m_url = QUrl::fromEncoded(text, QUrl::TolerantMode);
    url.m_text = text;
    return url;
}

QString RequestURL::path() const {
    // The text between the authority and the query or fragment, cut textually.
    const qsizetype scheme = m_text.indexOf("://");
    const qsizetype start = scheme < 0 ? 0 : m_text.indexOf('/', scheme + 3);
    if (start < 0) return QString();
    qsizetype end = m_text.size();
    for (const char stop : {'?', '#'}) {
        const qsizetype at = m_text.indexOf(stop, start);
        if (at >= 0 && at < end) end = at;
    }
    return QString::fromUtf8(m_text.mid(start, end - start));
}

}  // namespace qsw
