#pragma once
// Listing changes an AI answer proposes in an "orvenna-listing-changes" block:
//   {"appId": "<app ID>", "changes": [{"field", "locale", "platform"?, "text"}, ...]}
// Entries without a text field, locale or text are dropped; a block without a "changes" list of objects
// or without any usable entry is no proposal.
//
// Pure values; any thread.
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace orv {

struct ListingFixProposal {
    struct Item {
        QString field;
        QString locale;
        std::optional<QString> platform;
        QString text;
        bool operator==(const Item&) const = default;
    };
    std::optional<QString> appID;
    QList<Item> items;

    bool operator==(const ListingFixProposal&) const = default;

    static std::optional<ListingFixProposal> parse(const QString& text);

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
