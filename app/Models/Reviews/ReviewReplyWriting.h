#pragma once
// The instructions for the AI assistant that suggests a reply to one customer review, and reading
// the reply back out of its answer. The review, the developer's notes, earlier replies and the app's
// description are outside text: they go into the prompt only between "<<<" and ">>>" lines or as
// one-line values, as PromptText quotes them.
//
// Stateless; any thread.
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/ListingSnapshot.h"
#include "Model/Reviews/CustomerReview.h"

namespace orv {

class ReviewReplyWriting {
public:
    ReviewReplyWriting() = delete;

    struct Release {
        QString version;   // "unknown" when the version has no string
        QString whatsNew;  // trimmed, at most 1000 characters
        bool operator==(const Release&) const = default;
    };

    struct Context {
        QString appName;
        CustomerReview review;
        QString notes;
        // English name of the language to write in.
        QString language;
        std::optional<QString> appSummary;
        std::optional<Release> latestRelease;
        // Newest first, at most 5, each at most 600 characters.
        QStringList pastReplies;
        int limit = 5970;
        bool operator==(const Context&) const = default;
    };

    // The notes of the newest released version of `platform` (any platform when none), by version
    // ordering; none when that version has no notes.
    static std::optional<Release> latestRelease(const ListingSnapshot& listing,
                                                const std::optional<QString>& platform);
    static QString prompt(const Context& context);
    // The trimmed "reply" of the first-to-last-brace JSON object; none when missing, empty or longer
    // than `limit` characters.
    static std::optional<QString> parseReply(const QString& answer, int limit);
};

}  // namespace orv
