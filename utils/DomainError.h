#pragma once
// The package's general error value: a domain text, an integer code and a map of extra entries
// ("user info"), like the error objects of the platform this library first ran on. The HTTP client
// throws and delivers these; callers tell failures apart by domain and code (see HTTPError.h for the
// HTTP status). Immutable after construction and safe to share between threads.
//
// The user info never carries secrets: it holds descriptions and parsed server answers only.
#include <QString>
#include <QVariantMap>
#include <exception>
#include <string>

namespace qsw {

class DomainError : public std::exception {
public:
    // The user-info key whose text is the user-facing description.
    static constexpr const char* localizedDescriptionKey = "localizedDescription";

    DomainError(QString domain, int code, QVariantMap userInfo = {});
    ~DomainError() override = default;

    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    QVariantMap userInfo() const { return m_userInfo; }

    // The text under `localizedDescriptionKey`, or a generic sentence naming domain and code.
    QString localizedDescription() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // Equal when both are of the same error class with the same domain, code and user info.
    // Subclasses may compare less (see QSWServerInterfaceError).
    virtual bool isEqual(const DomainError& other) const;
    friend bool operator==(const DomainError& a, const DomainError& b) { return a.isEqual(b); }

private:
    QString m_domain;
    int m_code = 0;
    QVariantMap m_userInfo;
    std::string m_what;
};

}  // namespace qsw
