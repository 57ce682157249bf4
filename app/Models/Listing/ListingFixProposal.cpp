/*
 * Reads an AI answer's JSON into items and turns those into replace requests. parse() hands the
 * entries to Item::fromJson(), which settles the form of the text, so requests() can use it as it
 * stands. requests() then spreads the items over the source's platforms, where a later item
 * overrides an earlier one.
 */
#include "app/Models/Listing/ListingFixProposal.h"

#include <QJsonArray>

#include "Model/Insights/ListingText.h"
#include "Services/AI/AIOneShot.h"
#include "app/Models/Listing/ListingFixPlanning.h"

namespace orv {

std::optional<ListingFixProposal::Item> ListingFixProposal::Item::fromJson(const QJsonObject& object) {
    const QJsonValue rawField = object.value(QStringLiteral("field"));
    const auto field =
        rawField.isString() ? ListingFix::fieldFromRawValue(rawField.toString()) : std::nullopt;
    if (!field) return std::nullopt;
    const QJsonValue locale = object.value(QStringLiteral("locale"));
    if (!locale.isString() || locale.toString().isEmpty()) return std::nullopt;
    const QJsonValue rawText = object.value(QStringLiteral("text"));
    if (!rawText.isString()) return std::nullopt;
    QString text = ListingText::trimmed(rawText.toString());
    // Tidying drops breaks around commas, so "photo,\nedit" becomes "photo,edit"; a break inside a
    // term is left for the line break step below.
    if (*field == ListingFix::Field::keywords) text = ListingFixPlanning::tidiedKeywords(text);
    text = ListingFix::isLongText(*field) ? ListingFixPlanning::unixLineBreaks(text)
                                          : ListingFixPlanning::singleLine(text);
    Item item{*field, locale.toString(), std::nullopt, text};
    const QJsonValue platform = object.value(QStringLiteral("platform"));
    // An empty or non-string platform counts as absent, which requests() later reads as all
    // platforms of the source.
    if (!ListingFix::isAppInfoField(*field) && platform.isString() && !platform.toString().isEmpty())
        item.platform = platform.toString();
    return item;
}

std::optional<ListingFixProposal> ListingFixProposal::parse(const QString& body) {
    const auto object = AIOneShot::jsonObject(body);
    if (!object) return std::nullopt;
    const QJsonValue changes = object->value(QStringLiteral("changes"));
    if (!changes.isArray()) return std::nullopt;
    ListingFixProposal proposal;
    for (const QJsonValue& change : changes.toArray()) {
        // An entry that is no object makes the whole block unreadable, while an object that
        // fromJson() can't use is skipped and the rest still count.
        if (!change.isObject()) return std::nullopt;
        if (auto item = Item::fromJson(change.toObject())) proposal.items.append(std::move(*item));
    }
    if (proposal.items.isEmpty()) return std::nullopt;
    const QJsonValue appID = object->value(QStringLiteral("appId"));
    if (appID.isString()) proposal.appID = appID.toString();
    return proposal;
}

QList<ListingFix::Request> ListingFixProposal::requests(const ListingFix::Source& source) const {
    QList<ListingFix::Request> requests;
    const QStringList platforms = source.platforms();
    for (const Item& item : items) {
        QList<std::optional<QString>> targets;
        if (ListingFix::isAppInfoField(item.field)) {
            targets.append(std::nullopt);
        } else if (item.platform) {
            std::optional<QString> match;
            for (const QString& platform : platforms)
                if (platform.compare(*item.platform, Qt::CaseInsensitive) == 0) {
                    // The source's own spelling is taken, so the exact comparison below treats
                    // "ios" and "IOS" in two items as one platform.
                    match = platform;
                    break;
                }
            // A platform unknown to the source stays as written, so the request still reaches
            // planning instead of vanishing.
            targets.append(match.value_or(*item.platform));
        } else if (platforms.isEmpty()) {
            targets.append(std::nullopt);
        } else {
            for (const QString& platform : platforms) targets.append(platform);
        }
        for (const auto& platform : targets) {
            const ListingFix::Request request{{item.field, item.locale, platform},
                                              ListingFix::Edit::replace(item.text)};
            // An item without a platform followed by one for platform B ends as the second text on
            // B and the first text elsewhere. Locales compare exactly here;
            // ListingFixPlanning::merged folds their case.
            const auto same =
                std::find_if(requests.begin(), requests.end(), [&](const ListingFix::Request& r) {
                    return r.target.field == item.field && r.target.locale == item.locale &&
                           r.target.platform == platform;
                });
            if (same != requests.end())
                *same = request;
            else
                requests.append(request);
        }
    }
    return requests;
}

}  // namespace orv
