#include "utils/TransportError.h"

namespace qsw {

namespace {

QVariantMap makeInfo(const QString& description, const QString& detail) {
    QVariantMap info{{QString::fromLatin1(DomainError::localizedDescriptionKey), description}};
    if (!detail.isEmpty()) info.insert(QString::fromLatin1(TransportError::detailKey), detail);
    return info;
}

}  // namespace

TransportError::TransportError(int code, QString description, QString detail)
    : DomainError(QString::fromLatin1(errorDomain), code, makeInfo(description, detail), detail) {}

}  // namespace qsw
