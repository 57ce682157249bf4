/*
 * Fills m_what from m_description, because the parameter itself has been moved away.
 */
#include "platform/Error.h"

namespace orv {

Error::Error(QString description, int code, QString detail)
    : m_description(std::move(description)), m_code(code), m_detail(std::move(detail)),
      m_what(m_description.toStdString()) {}

}  // namespace orv
