#pragma once
// The listing changes an AI chat answer proposes, from the body of its "orvenna-listing-changes"
// block: {"appId"?, "changes": [{"field", "locale", "platform"?, "text"}]}. The body is outside
// input: unusable changes are dropped, texts are trimmed, keyword lists tidied and one-line fields
// kept on one line; no length limit applies here (the fix sheet checks limits).
// Values and pure functions; any thread.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "Model/Listing/ListingFix.h"

namespace orv {

struct ListingFixProposal {
    struct Item {
        ListingFix::Field field = ListingFix::Field::name;
        // As written in the answer, never empty.
        QString locale;
        // Always absent for name and subtitle.
        std::optional<QString> platform;
        QString text;
        bool operator==(const Item&) const = default;

        static std::optional<Item> fromJson(const QJsonObject& object);
    };

    std::optional<QString> appID;
    // Never empty.
    QList<Item> items;
    bool operator==(const ListingFixProposal&) const = default;

    static std::optional<ListingFixProposal> parse(const QString& body);
    // One replace per item and platform: a version field without a platform goes to every platform of
    // the source; a later item for the same target takes the earlier one's place.
    QList<ListingFix::Request> requests(const ListingFix::Source& source) const;

    // What an answer held: no block, a block that parsed, a block that did not.
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };
    using Parsed = std::variant<None, ListingFixProposal, Unreadable>;
};

}  // namespace orv
