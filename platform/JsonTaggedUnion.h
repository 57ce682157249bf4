#pragma once
// The JSON form of a tagged union with payloads (a choice among cases, some carrying values), as the
// agent's replies and events use it: one object with exactly one member, keyed by the case name,
// holding an object with the case's payload. A named payload value sits under its name, an unnamed
// one under "_0", and a case without payload holds an empty object:
//   {"metricsDidChange": {"appID": "42"}}   {"failed": {"_0": "No permission"}}   {"quitRequested": {}}
// Reading skips keys that name no case; zero or several case keys fail with "Invalid number of keys
// found, expected one." (a typeMismatch DecodingError), and a case value that is not an object fails.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "platform/JsonCoding.h"

namespace orv::json {

class TaggedUnion {
public:
    TaggedUnion() = delete;

    // The member name of an unnamed payload value.
    static QString unnamedKey() { return QStringLiteral("_0"); }

    struct Case {
        QString name;
        Object payload;
    };

    // Finds the one case named in `object`; `caseNames` lists every case of the union.
    static Case decode(const Object& object, const QStringList& caseNames);
    static QJsonObject encode(const QString& caseName, const QJsonObject& payload = {});
};

}  // namespace orv::json
