/*
 * Turns the text of an AI answer into a list of proposed changes in one pass, rejecting the whole
 * block when its structure is wrong but only skipping single entries whose values are unusable.
 */
#include "app/Models/ListingFixProposal.h"

#include <QJsonArray>

#include "Services/AI/AIOneShot.h"

namespace orv {

std::optional<ListingFixProposal> ListingFixProposal::parse(const QString& text) {
    const std::optional<QJsonObject> object = AIOneShot::jsonObject(text);
    if (!object) return std::nullopt;
    const QJsonValue changes = object->value(QStringLiteral("changes"));
    if (!changes.isArray()) return std::nullopt;
    ListingFixProposal proposal;
    for (const QJsonValue& entry : changes.toArray()) {
        // A non-object entry rejects everything, even items already collected, whereas an object
        // with missing or mistyped values is merely skipped below.
        if (!entry.isObject()) return std::nullopt;
        const QJsonObject change = entry.toObject();
        const QJsonValue field = change.value(QStringLiteral("field"));
        const QJsonValue locale = change.value(QStringLiteral("locale"));
        const QJsonValue newText = change.value(QStringLiteral("text"));
        if (!field.isString() || !locale.isString() || !newText.isString()) continue;
        // An empty text is let through: only field and locale must be non-empty.
        if (field.toString().isEmpty() || locale.toString().isEmpty()) continue;
        Item item{field.toString(), locale.toString(), std::nullopt, newText.toString()};
        const QJsonValue platform = change.value(QStringLiteral("platform"));
        if (platform.isString() && !platform.toString().isEmpty()) item.platform = platform.toString();
        proposal.items.append(item);
    }
    if (proposal.items.isEmpty()) return std::nullopt;
    const QJsonValue appID = object->value(QStringLiteral("appId"));
    // A missing or non-string appId leaves appID unset and does not reject the proposal.
    if (appID.isString()) proposal.appID = appID.toString();
    return proposal;
}

}  // namespace orv
