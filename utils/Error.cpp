#include "utils/Error.h"

namespace qsw {

Error::Error(QString description, int code, QString detail)
    : m_description(std::move(description)), m_code(code), m_detail(std::move(detail)),
      m_what(m_description.toStdString()) {}

}  // namespace qsw
