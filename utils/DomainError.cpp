#include "utils/DomainError.h"

#include <typeinfo>

namespace qsw {

DomainError::DomainError(QString domain, int code, QVariantMap userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo)) {
    m_what = localizedDescription().toStdString();
}

QString DomainError::localizedDescription() const {
    const QVariant text = m_userInfo.value(QString::fromLatin1(localizedDescriptionKey));
    if (text.typeId() == QMetaType::QString) return text.toString();
    return QStringLiteral("The operation couldn't be completed. (%1 error %2.)").arg(m_domain).arg(m_code);
}

bool DomainError::isEqual(const DomainError& other) const {
    return typeid(*this) == typeid(other) && m_domain == other.m_domain && m_code == other.m_code &&
           m_userInfo == other.m_userInfo;
}

}  // namespace qsw
