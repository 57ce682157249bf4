#pragma once
// The head of one HTTP answer: the URL it came from, the status and the header fields (names
// compare without regard to letter case; a repeated field keeps every value, joined by ", " on
// lookup). A plain value; copy freely.
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

namespace qsw {

class HTTPURLResponse {
public:
    HTTPURLResponse() = default;
    HTTPURLResponse(QUrl url, int statusCode, QList<QPair<QString, QString>> headerFields);

    QUrl url() const { return m_url; }
    int statusCode() const { return m_statusCode; }
    const QList<QPair<QString, QString>>& allHeaderFields() const { return m_headerFields; }
    std::optional<QString> value(const QString& headerField) const;

    // Whether the status lies in 200 to 299.
    bool isSuccessStatus() const { return m_statusCode >= 200 && m_statusCode <= 299; }

private:
    QUrl m_url;
    int m_statusCode = 0;
    QList<QPair<QString, QString>> m_headerFields;
};

}  // namespace qsw
