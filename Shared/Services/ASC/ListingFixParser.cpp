/*
 * Converts between App Store Connect JSON and the listing editor's records, in both directions. On
 * the way in, one shared reader serves both kinds of localisation, each caller naming the JSON
 * keys and the record fields they fill. On the way out, patches groups text changes by resource
 * and has patch build one request from each group. Resource ids read here later address changes,
 * so a malformed one stops the reading instead of being skipped.
 */
#include "Services/ASC/ListingFixParser.h"

#include <algorithm>

#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerInterface.h"

namespace orv {

namespace {

using TextField = ListingLocalization::TextField;

// Keeps "absent" apart from "empty": a missing key, a null or a number gives nullopt, while ""
// comes back as an empty string.
std::optional<QString> string(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

QList<ListingFix::Localization> localizations(
    const QJsonObject& document, std::initializer_list<std::pair<const char*, TextField>> fields) {
    QList<ListingFix::Localization> result;
    for (const QJsonObject& entry : ASCDocument::dataObjects(document)) {
        const auto id = string(entry, "id");
        const QJsonValue attributes = entry.value(QLatin1String("attributes"));
        if (!id || !attributes.isObject()) continue;
        // The id names the resource a change is sent to: an empty one would address the collection.
        if (!ASCDocument::isIdentifier(*id))
            throw ASCError::malformedResponse(QStringLiteral("localization has a malformed id"));
        const auto locale = string(attributes.toObject(), "locale");
        if (!locale) continue;
        ListingFix::Localization localization;
        localization.locale = *locale;
        localization.resourceID = *id;
        // Each pair joins a JSON key to a member pointer; fields the caller did not list keep
        // their default.
        for (const auto& [key, field] : fields) localization.*field = string(attributes.toObject(), key);
        result.append(localization);
    }
    // Stable, so entries sharing a locale stay in document order.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.locale < b.locale; });
    return result;
}

ListingFixParser::AppInfoChoice checkedChoice(ListingFixParser::AppInfoChoice choice) {
    if (!ASCDocument::isIdentifier(choice.id))
        throw ASCError::malformedResponse(QStringLiteral("app info has a malformed id"));
    return choice;
}

}  // namespace

QList<ListingFix::Localization> ListingFixParser::versionLocalizations(const QJsonObject& document) {
    return localizations(document, {{"description", &ListingFix::Localization::description},
                                    {"keywords", &ListingFix::Localization::keywords},
                                    {"promotionalText", &ListingFix::Localization::promotionalText},
                                    {"whatsNew", &ListingFix::Localization::whatsNew}});
}

QList<ListingFix::Localization> ListingFixParser::appInfoLocalizations(const QJsonObject& document) {
    return localizations(document, {{"name", &ListingFix::Localization::name},
                                    {"subtitle", &ListingFix::Localization::subtitle}});
}

std::optional<ListingFixParser::AppInfoChoice> ListingFixParser::editableAppInfo(
    const QJsonObject& document) {
    for (const QJsonObject& info : ASCDocument::dataObjects(document)) {
        const auto state = ASCDocument::resourceState(info);
        const auto id = string(info, "id");
        // An entry without a state or a string id is passed over, and the first match ends the
        // search.
        if (state && id && ListingFix::editableStates().contains(*state)) return checkedChoice({*id, true});
    }
    // Reached only when nothing is editable; the id is then for reading, which the false flag
    // tells the caller.
    if (const auto live = ASCDocument::liveAppInfoID(document)) return checkedChoice({*live, false});
    return std::nullopt;
}

QList<ListingFixParser::Patch> ListingFixParser::patches(const QList<ListingFix::Change>& changes) {
    // QMap iterates by key, so the order of first appearance is kept in a separate list. Changes
    // for resources B, A, B give the order B, A and two patches, the first carrying two changes.
    QMap<QString, QList<ListingFix::Change>> groups;
    QStringList order;
    for (const ListingFix::Change& change : changes) {
        if (!change.resourceID) continue;
        if (!groups.contains(*change.resourceID)) order.append(*change.resourceID);
        groups[*change.resourceID].append(change);
    }
    QList<Patch> result;
    for (const QString& resourceID : order)
        if (auto made = patch(resourceID, groups)) result.append(*made);
    return result;
}

std::optional<ListingFixParser::Patch> ListingFixParser::patch(
    const QString& resourceID, const QMap<QString, QList<ListingFix::Change>>& groups) {
    const QList<ListingFix::Change> group = groups.value(resourceID);
    if (group.isEmpty()) return std::nullopt;
    // The first change decides the resource type for the whole group, so a group must not mix app
    // info fields with version fields.
    const QString type = ListingFix::isAppInfoField(group.first().target.field)
                             ? QStringLiteral("appInfoLocalizations")
                             : QStringLiteral("appStoreVersionLocalizations");
    Patch made;
    QJsonObject attributes;
    for (const ListingFix::Change& change : group) {
        // Inserting an existing key replaces its value: if a field is changed twice, the later
        // text is sent, while both change ids are recorded.
        attributes.insert(ListingFix::rawValue(change.target.field), change.after);
        made.changeIDs.append(change.id());
    }
    // The id is encoded for the path only; the payload below carries it as it is.
    made.endpoint =
        QStringLiteral("/v1/") + type + QLatin1Char('/') + ASCServerInterface::segment(resourceID);
    made.payload =
        QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), type},
                                                         {QStringLiteral("id"), resourceID},
                                                         {QStringLiteral("attributes"), attributes}}}};
    return made;
}

}  // namespace orv
