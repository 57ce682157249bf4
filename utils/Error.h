#pragma once
// The one root of every error the programs throw, from the lowest layer up: a `catch` of it (or of
// its other name orv::Error) catches transport and HTTP failures, coding errors, store errors alike.
// `description()` is the sentence a user may see; `code()` lets callers branch where they need to;
// `detail()` is the raw low-level cause for logs. Secrets never go into any of the three.
// Immutable after construction and safe to share between threads.
#include <QString>
#include <exception>
#include <string>
#include <typeinfo>

namespace qsw {

class Error : public std::exception {
public:
    explicit Error(QString description, int code = 0, QString detail = {});
    ~Error() override = default;

    virtual QString description() const { return m_description; }
    int code() const { return m_code; }
    QString detail() const { return m_detail; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    int m_code = 0;
    QString m_detail;
    std::string m_what;
};

// The text for a caught error: the root's description(), or what() (UTF-8) for anything else.
QString describe(const std::exception& error);

// A type's name as a log line shows it: demangled, without its namespaces and enclosing classes
// ("ASCError" for orv::ASCError, "Fields" for orv::ListingCheck::Conflict::Fields).
QString shortTypeName(const std::type_info& type);

}  // namespace qsw
