#pragma once
// A saved chat about one app, its messages and the multiple-choice question an answer may carry. The
// chat store writes one AIChat per file; the panel shows it and reopens its tool-side conversation.
//
// JSON (dates "2025-05-01T12:34:56Z", whole seconds):
//   AIChat        {"id", "appID", "createdAt"} required; "title" ("New chat"), "titleIsGenerated"
//                 (true), "updatedAt" (createdAt), "messages" ([]) default when absent; "backend",
//                 "resumeID", "modelID" optional and left out when absent. Every other key is written.
//   AIChatMessage {"role" ("unknown"), "text" (""), "at" (1970-01-01T00:00:00Z), "wasInterrupted"
//                 (false)}: all optional when read, all written.
//
// Pure values; any thread.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "Model/AI/AIBackend.h"

namespace orv {

namespace json {
class Object;
}

struct AIChatMessage {
    // "user", "assistant" or "failure".
    QString rawRole = QStringLiteral("unknown");
    QString text;
    QDateTime at = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    bool wasInterrupted = false;

    bool operator==(const AIChatMessage&) const = default;

    static AIChatMessage fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

struct AIChatQuestion {
    struct Option {
        // Sent back word for word when chosen.
        QString label;
        std::optional<QString> detail;
        bool operator==(const Option&) const = default;
    };
    QString question;
    // Two to four.
    QList<Option> options;

    bool operator==(const AIChatQuestion&) const = default;

    // The body of an "orvenna-question" block: a JSON object with a non-blank "question" and an
    // "options" list of objects; options with a blank or repeated label are skipped, blank details
    // dropped, the first four kept. None with fewer than two options.
    static std::optional<AIChatQuestion> parse(const QString& body);
};

struct AIChat {
    static constexpr const char* defaultTitle = "New chat";
    // At most this many characters (grapheme clusters) before the ellipsis.
    static constexpr int titleLimit = 48;

    QUuid id;
    QString appID;
    QString title = QString::fromLatin1(defaultTitle);
    // The title is final; false while it is still the question's first line.
    bool titleIsGenerated = true;
    QDateTime createdAt;
    QDateTime updatedAt;
    // The backend that answered last (its raw value).
    std::optional<QString> rawBackend;
    std::optional<QString> resumeID;
    std::optional<QString> modelID;
    QList<AIChatMessage> messages;

    bool operator==(const AIChat&) const = default;

    // The identifier to continue the conversation with when `backend` answered last; none for an
    // empty identifier or another (or unknown) backend.
    std::optional<QString> resumeIDFor(AIBackend backend) const;

    // Free text as a title: white space collapsed, quotes and punctuation trimmed at both ends,
    // "New chat" when nothing is left, longer than 48 characters cut at a word boundary with "…".
    static QString cleanTitle(const QString& text);
    // cleanTitle of the first non-empty line.
    static QString titleFromQuestion(const QString& question);

    static AIChat fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
