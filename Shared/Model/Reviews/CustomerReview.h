#pragma once
// One written App Store customer review with the developer's response, as the agent's reviews
// reader last read it; identified by `id`. Appears in JSON only inside a ReviewsSnapshot.
//
// JSON: the field names as keys; "id", "rating", "createdDate" required (and in a response "id",
// "body"); the rest optional (missing or null: absent; absent: left out). Dates are ISO-8601 in UTC
// with whole seconds and "Z"; any other date form, fractional seconds included, fails the reading.
// Unknown keys are ignored.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct CustomerReview {
    struct Response {
        QString id;
        QString body;
        std::optional<QDateTime> lastModifiedDate;
        // App Store Connect's publication state, e.g. "PUBLISHED", "PENDING_PUBLISH".
        std::optional<QString> state;

        // Texts compare by canonical equivalence, dates exactly.
        bool operator==(const Response& other) const;
        static Response fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    QString id;
    // 1 to 5 as App Store Connect reports it; not checked.
    qint64 rating = 0;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> reviewerNickname;
    QDateTime createdDate;
    // The storefront's region code.
    std::optional<QString> territory;
    // The App Store version the review was placed in.
    std::optional<QString> versionID;
    std::optional<QString> versionString;
    std::optional<QString> platform;
    std::optional<Response> response;

    // Texts compare by canonical equivalence, dates exactly.
    bool operator==(const CustomerReview& other) const;

    // The territory's English (en_US) name; the code itself when the locale has no name for it;
    // absent when there is no territory or it is empty. Not stored.
    std::optional<QString> territoryName() const;

    static CustomerReview fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
