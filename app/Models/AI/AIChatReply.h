#pragma once
// An answer split into what the user reads and its machine-readable blocks: the first
// "orvenna-listing-changes" block (a listing-change proposal) and, in what is left, the first
// "orvenna-question" block (a question card). Safe on text that is still streaming: a block whose
// closing fence has not arrived is cut off with everything after it and yields nothing, so a
// half-written block never shows and a listing block is judged unreadable only once closed.
//
// Pure; any thread.
#include <QString>
#include <optional>

#include "app/Models/AI/AIChat.h"
#include "app/Models/Listing/ListingFixProposal.h"

namespace orv {

struct AIChatReply {
    static constexpr const char* listingTag = "orvenna-listing-changes";
    static constexpr const char* questionTag = "orvenna-question";

    // Trimmed when a block was found; the answer unchanged otherwise.
    QString visible;
    ListingFixProposal::Parsed listingFix = ListingFixProposal::None{};
    std::optional<AIChatQuestion> question;

    bool operator==(const AIChatReply&) const = default;

    static AIChatReply parse(const QString& answer);
};

}  // namespace orv
