#include "utils/Error.h"

namespace qsw {

Error::Error(QString description, int code, QString detail)
    : m_description(std::move(description)),
      m_code(code),
      m_detail(std::move(detail)),
      m_what(m_description.toStdString()) {}

QString describe(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Error*>(&error)) return known->description();
    return QString::fromUtf8(error.what());
}

}  // namespace qsw
