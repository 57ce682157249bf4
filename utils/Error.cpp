#include "utils/Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "utils/ErrorText.h"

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

QString describe(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString shortTypeName(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? name.mid(scope + 2) : name;
}

}  // namespace qsw
