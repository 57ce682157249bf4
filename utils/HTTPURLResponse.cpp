#include "utils/HTTPURLResponse.h"

#include <QStringList>

namespace qsw {

HTTPURLResponse::HTTPURLResponse(QUrl url, int statusCode, QList<QPair<QString, QString>> headerFields)
    : m_url(std::move(url)), m_statusCode(statusCode), m_headerFields(std::move(headerFields)) {}

std::optional<QString> HTTPURLResponse::value(const QString& headerField) const {
    QStringList values;
    for (const auto& [name, value] : m_headerFields) {
        if (name.compare(headerField, Qt::CaseInsensitive) == 0) values.append(value);
    }
    if (values.isEmpty()) return std::nullopt;
    return values.join(QStringLiteral(", "));
}

}  // namespace qsw
