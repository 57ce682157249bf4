#pragma once
// The agent's answer to a request for an app's one-time history (snapshot) report request.
//
// JSON: a tagged union (JsonTaggedUnion.h): {"created": {}}, {"alreadyExists": {}}, {"forbidden": {}},
// {"failed": {"_0": message}} (the message required), {"unknownApp": {}}.
#include <QJsonObject>
#include <QString>

namespace orv {

namespace json {
class Object;
}

class BackfillOutcome {
public:
    enum class Case {
        // The history request was created now.
        created,
        // A history request already existed.
        alreadyExists,
        // App Store Connect refused it for lack of permission.
        forbidden,
        // The request failed; message() is the text to show.
        failed,
        // The app is not tracked.
        unknownApp,
    };

    BackfillOutcome(Case kind = Case::created) : m_kind(kind) {}
    static BackfillOutcome failed(QString message) {
        return BackfillOutcome(Case::failed, std::move(message));
    }

    Case kind() const { return m_kind; }
    QString caseName() const;
    // The failure message; empty for every other case.
    QString message() const { return m_message; }

    bool operator==(const BackfillOutcome&) const = default;

    static BackfillOutcome fromJson(const json::Object& object);
    QJsonObject toJson() const;

private:
    BackfillOutcome(Case kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Case m_kind;
    QString m_message;
};

}  // namespace orv
