#include "utils/DomainError.h"

#include <typeinfo>

namespace qsw {

namespace {

QString describe(const QString& domain, int code, const QVariantMap& userInfo) {
    const QVariant text = userInfo.value(QString::fromLatin1(DomainError::localizedDescriptionKey));
    if (text.typeId() == QMetaType::QString) return text.toString();
    return QStringLiteral("The operation couldn't be completed. (%1 error %2.)").arg(domain).arg(code);
}

}  // namespace

DomainError::DomainError(QString domain, int code, QVariantMap userInfo, QString detail)
    : Error(describe(domain, code, userInfo), code, std::move(detail)),
      m_domain(std::move(domain)),
      m_userInfo(std::move(userInfo)) {}

bool DomainError::isEqual(const DomainError& other) const {
    return typeid(*this) == typeid(other) && m_domain == other.m_domain && code() == other.code() &&
           m_userInfo == other.m_userInfo;
}

}  // namespace qsw
