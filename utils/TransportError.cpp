/*
 * Assembles the user info that a transport failure hands to its base class and words byte limits
 * for error texts.
 */
#include "utils/TransportError.h"

namespace qsw {

namespace {

QVariantMap makeInfo(const QString& description, const QString& detail) {
    QVariantMap info{{QString::fromLatin1(DomainError::localizedDescriptionKey), description}};
    // The key is left out when there is no detail, so its presence means there is text.
    if (!detail.isEmpty()) info.insert(QString::fromLatin1(TransportError::detailKey), detail);
    return info;
}

}  // namespace

TransportError::TransportError(int code, QString description, QString detail)
    : DomainError(QString::fromLatin1(errorDomain), code, makeInfo(description, detail), detail) {}

QString TransportError::sizeText(qint64 bytes) {
    constexpr qint64 kilo = 1024;
    // Only exact multiples move up a unit: 1536 stays "1536 bytes".
    if (bytes >= kilo * kilo && bytes % (kilo * kilo) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (kilo * kilo));
    if (bytes >= kilo && bytes % kilo == 0) return QStringLiteral("%1 KB").arg(bytes / kilo);
    return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace qsw
