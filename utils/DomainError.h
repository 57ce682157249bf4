#pragma once
// The package's general error value: a domain text, an integer code and a map of extra entries
// ("user info"), like the error objects of the platform this library first ran on. It derives from
// the one error root, so `description()` is the user-facing text and a catch of the root catches
// it. Callers tell failures apart by type and typed fields (HTTPError's status and parsed body,
// TransportError's code), not by user-info keys. Immutable after construction and safe to share
// between threads.
//
// The user info never carries secrets: it holds descriptions and parsed server answers only.
#include <QString>
#include <QVariantMap>

#include "utils/Error.h"

namespace qsw {

class DomainError : public Error {
public:
    // The user-info key whose text is the user-facing description.
    static constexpr const char* localizedDescriptionKey = "localizedDescription";

    DomainError(QString domain, int code, QVariantMap userInfo = {}, QString detail = {});
    ~DomainError() override = default;

    QString domain() const { return m_domain; }
    QVariantMap userInfo() const { return m_userInfo; }

    // The text under `localizedDescriptionKey`, or a generic sentence naming domain and code; the
    // same as description().
    QString localizedDescription() const { return description(); }

    // Equal when both are of the same error class with the same domain, code and user info.
    // Subclasses may compare less (see QSWServerInterfaceError).
    virtual bool isEqual(const DomainError& other) const;
    friend bool operator==(const DomainError& a, const DomainError& b) { return a.isEqual(b); }

private:
    QString m_domain;
    QVariantMap m_userInfo;
};

}  // namespace qsw
