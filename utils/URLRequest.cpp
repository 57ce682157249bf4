/*
 * Keeps headers as an ordered list searched without regard to case, and renders a request as log
 * text. logDescription adds a part for each chosen category, passing the encoded URL through
 * loggableURL and each header name through isSecretHeader before anything is appended.
 * printLogDescription writes the result for all categories as a diagnostic.
 */
#include "utils/URLRequest.h"

#include <QStringDecoder>
#include <cstdio>

#include "utils/ListExtras.h"
#include "utils/Logger.h"

namespace qsw {

namespace {

bool holds(const QSWServerInterfaceLogOptions& options, QSWServerInterfaceLogOption option) {
    return options.contains(QSWServerInterfaceLogOption::all) || options.contains(option);
}

std::optional<QString> utf8Text(const QByteArray& bytes) {
    // The decoder converts lazily, so hasError() tells something only after the assignment to
    // QString has run it. Stateless makes a sequence cut off at the end count as an error instead
    // of being held for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

URLRequest::URLRequest(QUrl url, CachePolicy cachePolicy, double timeoutInterval)
    : m_url(std::move(url)), m_cachePolicy(cachePolicy), m_timeoutInterval(timeoutInterval) {}

std::optional<QString> URLRequest::value(const QString& headerField) const {
    for (const auto& [name, value] : m_headers) {
        if (name.compare(headerField, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

void URLRequest::setValue(const QString& value, const QString& headerField) {
    // Replacing in place keeps the header's position and first spelling: setting "accept" after
    // "Accept" changes the value alone.
    for (auto& header : m_headers) {
        if (header.first.compare(headerField, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append({headerField, value});
}

void URLRequest::removeValue(const QString& headerField) {
    qsw::removeWhere(m_headers, [&](const QPair<QString, QString>& header) {
        return header.first.compare(headerField, Qt::CaseInsensitive) == 0;
    });
}

QString URLRequest::loggableURL(const QByteArray& encodedURL) {
    // Cut textually rather than through QUrl, so the line shows the path exactly as it was sent.
    QByteArray text = encodedURL;
    const qsizetype schemeEnd = text.indexOf("://");
    if (schemeEnd >= 0) {
        const qsizetype authorityStart = schemeEnd + 3;
        qsizetype authorityEnd = text.size();
        for (const char end : {'/', '?', '#'}) {
            const qsizetype at = text.indexOf(end, authorityStart);
            if (at >= 0 && at < authorityEnd) authorityEnd = at;
        }
        const qsizetype at = text.lastIndexOf('@', authorityEnd - 1);
        if (at >= authorityStart) text.remove(authorityStart, at + 1 - authorityStart);
    }
    return QString::fromUtf8(text);
}

bool URLRequest::isSecretHeader(const QString& headerField) {
    static const char* const secret[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};
    for (const char* name : secret) {
        if (headerField.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

std::optional<QString> URLRequest::logDescription(const QSWServerInterfaceLogOptions& options) const {
    // Absent differs from empty: choosing only the body category for a request without a body
    // passes this test and returns an empty string.
    if (options.isEmpty() || options == QSWServerInterfaceLogOptions{QSWServerInterfaceLogOption::error}) {
        return std::nullopt;
    }
    QString text;
    if (holds(options, QSWServerInterfaceLogOption::endpoint) && !m_url.isEmpty() &&
        !m_httpMethod.isEmpty()) {
        text += QStringLiteral("⬆️ ") + m_httpMethod + QStringLiteral(": ") + loggableURL(encodedURL()) +
                QStringLiteral("\n");
    }
    // The responseBody category selects the request's own body here; bytes that are not UTF-8 add
    // no line.
    if (holds(options, QSWServerInterfaceLogOption::responseBody) && m_httpBody) {
        if (const auto body = utf8Text(*m_httpBody))
            text += QStringLiteral("🖊️ BODY: ") + *body + QStringLiteral("\n");
    }
    if (holds(options, QSWServerInterfaceLogOption::header) && !m_headers.isEmpty()) {
        text += QStringLiteral("📋 HEADERS: ");
        for (const auto& [name, value] : m_headers) {
            text += QStringLiteral("[") + name + QStringLiteral(": ") +
                    (isSecretHeader(name) ? QStringLiteral("<masked>") : value) + QStringLiteral("] ");
        }
        text += QStringLiteral("\n");
    }
    return text;
}

void URLRequest::printLogDescription() const {
    const auto text = logDescription({QSWServerInterfaceLogOption::all});
    Logger::writeDiagnostic(text ? *text : QStringLiteral("<nil>"));
}

}  // namespace qsw
