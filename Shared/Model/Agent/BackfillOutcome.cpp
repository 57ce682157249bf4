/*
 * Converts the outcome to and from a tagged union by position: the enum value indexes the list of
 * names, and the index of a decoded name is cast back to the enum.
 */
#include "Model/Agent/BackfillOutcome.h"

#include "platform/JsonCoding.h"
#include "platform/JsonTaggedUnion.h"

namespace orv {

namespace {
const QStringList& caseNames() {
    // Must stay in the order of Case: "forbidden" at index 2 is Case::forbidden, so a swap would
    // silently exchange two answers.
    static const QStringList names{QStringLiteral("created"), QStringLiteral("alreadyExists"),
                                   QStringLiteral("forbidden"), QStringLiteral("failed"),
                                   QStringLiteral("unknownApp")};
    return names;
}
}  // namespace

QString BackfillOutcome::caseName() const {
    return caseNames().at(int(m_kind));
}

BackfillOutcome BackfillOutcome::fromJson(const json::Object& object) {
    const auto found = json::TaggedUnion::decode(object, caseNames());
    const Case kind = Case(caseNames().indexOf(found.name));
    if (kind == Case::failed) return failed(found.payload.get<QString>(json::TaggedUnion::unnamedKey()));
    return BackfillOutcome(kind);
}

QJsonObject BackfillOutcome::toJson() const {
    QJsonObject payload;
    if (m_kind == Case::failed) payload.insert(json::TaggedUnion::unnamedKey(), m_message);
    return json::TaggedUnion::encode(caseName(), payload);
}

}  // namespace orv
